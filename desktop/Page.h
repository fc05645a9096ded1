// Public: what the main window asks of each of its pages.
#pragma once

/// A page of the main window's tab control. The window switches pages only through these calls, on
/// every route (mouse, keyboard, shortcut); a page is never told about minimising or other hiding.
class Page {
  public:
    virtual ~Page() = default;

    /// Asked before the page is left for another page or the window closes; false keeps the page (for
    /// example while unsaved edits are to be kept). May ask the operator.
    virtual bool MayLeave() = 0;
    /// After another page became current.
    virtual void PageHidden() = 0;
    /// After this page became current (also for the first page at start).
    virtual void PageShown() = 0;
};

/*
 * Lets the operator leave unsaved edits only after asking once, then running whichever of save or
 * discard the answer picks.
 */
#include "desktop/UnsavedChanges.h"

#include "desktop/QuillmarkTexts.h"

bool MayLeaveEdits(bool modified, Prompts& prompts, const std::function<bool()>& save,
                   const std::function<void()>& discard) {
    if (!modified)
        return true;
    switch (prompts.AskYesNoCancel(qmtext::kAskSave)) {
        case Prompts::Answer::Yes:
            return save();
        case Prompts::Answer::No:
            discard();
            return true;
        case Prompts::Answer::Cancel:
        // Cancel, and any answer not listed, keeps the operator on the edits.
        default:
            return false;
    }
}

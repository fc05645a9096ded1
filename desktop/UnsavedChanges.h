// Public: the rule that guards unsaved grid edits whenever the operator moves away from them.
#pragma once

#include <functional>

#include "desktop/Prompts.h"

/// Before the grid is left (another tree item, New Project, another page, closing the window): with no
/// unsaved edits, true at once. Otherwise "Do you want to save?": Yes runs `save` and goes on only when
/// it succeeded (a failed save has selected the failing rows and kept the edits); No runs `discard`
/// and goes on; Cancel stays. True when the operator may go on.
bool MayLeaveEdits(bool modified, Prompts& prompts, const std::function<bool()>& save,
                   const std::function<void()>& discard);

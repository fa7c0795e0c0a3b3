#pragma once
// Tells the main window how to open the windows of the rest of the program.

namespace start {

void RegisterWindows();

}  // namespace start

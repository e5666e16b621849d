#pragma once

/// Gives the application its icon, the images rendered from resources/icons/quillmoor.svg at
/// build time, so that every window carries it, and names the menu entry the windows belong to
/// (where the icon comes from under Wayland). Call once the QApplication exists.
void applyApplicationIcon();

#pragma once

class QQuickItem;

/// Lets Qt Quick's software renderer copy the engine's latest frame instead of blending it.
///
/// Without a GPU the engine hands the view's item each frame as a picture with an alpha
/// channel, though the page is drawn on an opaque background and every pixel is opaque. Qt
/// Quick then fills its own picture with the view's background and blends the frame over it:
/// two passes over the whole frame where one copy would do. This gives the item's node the same
/// pixels, shared, not copied, marked opaque. The frame keeps its pixels alive for as long as
/// the node shows them; the engine's next frame replaces the node, and with it the shared view.
///
/// Call it once the scene is synchronized and before it is drawn. Returns whether the item's
/// frame is now shown as opaque; an item that holds no such frame (already opaque, another kind
/// of node, a renderer other than the software one) is left as it is, and so is every item
/// where privateFieldsReadable() says no.
bool showFrameOpaque(QQuickItem* item);

/// Whether Qt Quick's private fields that showFrameOpaque reads are laid out as the code was
/// compiled to read them: only when the Qt running (runningQt, "6.4.2") is the one it was built
/// against. The first no is logged.
bool privateFieldsReadable(const char* runningQt);
/// The same for the Qt this program runs on, asked once.
bool privateFieldsReadable();

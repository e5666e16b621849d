#include "player/opaque_frame.h"

#include <QImage>
#include <QLoggingCategory>
#include <QPixmap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>

// The item's node and the software texture's picture are reached through Qt Quick's own
// headers: neither has a public accessor.
#include <private/qquickitem_p.h>
#include <private/qsgsoftwarepixmaptexture_p.h>
#include <utility>

Q_LOGGING_CATEGORY(lcFrames, "quillmoor.frames")

namespace {

/// The picture of Qt Quick's software texture. The class is not exported from Qt Quick, so its
/// type information is not there to link against: the undefined-behaviour checker's check of
/// the object's dynamic type, which needs it, is left out here. The caller has told the texture
/// by its class name.
__attribute__((no_sanitize("vptr"))) QImage softwareTexturePicture(QSGTexture* texture)
{
    return static_cast<QSGSoftwarePixmapTexture*>(texture)->pixmap().toImage();
}

/// Releases the frame an opaque view of it held.
void releaseFrame(void* frame)
{
    delete static_cast<QImage*>(frame);
}

} // namespace

bool privateFieldsReadable(const char* runningQt)
{
    // A private class may change its fields in any release, a patch release included; reading
    // another release's objects through this build's layout would read the wrong memory.
    if (qstrcmp(runningQt, QT_VERSION_STR) == 0)
        return true;
    static bool logged = false;
    if (!std::exchange(logged, true))
        qCInfo(lcFrames).nospace()
            << "Qt " << runningQt << " runs, but the game was built against Qt " << QT_VERSION_STR
            << ": the player's frames are blended as Qt Quick does, without the opaque copy";
    return false;
}

bool privateFieldsReadable()
{
    static const bool readable = privateFieldsReadable(qVersion());
    return readable;
}

bool showFrameOpaque(QQuickItem* item)
{
    if (!privateFieldsReadable())
        return false;
    QQuickWindow* window = item->window();
    if (!window)
        return false;
    auto* node = dynamic_cast<QSGImageNode*>(QQuickItemPrivate::get(item)->paintNode);
    // The node must own its texture: it then deletes the engine's texture when given the new
    // one, and the new one when it goes.
    if (!node || !node->ownsTexture())
        return false;
    // The software renderer's texture class is not exported; it is told by its name.
    QSGTexture* texture = node->texture();
    if (!texture || !texture->hasAlphaChannel() ||
        qstrcmp(texture->metaObject()->className(), "QSGSoftwarePixmapTexture") != 0)
        return false;
    const QImage frame = softwareTexturePicture(texture);
    if (frame.format() != QImage::Format_ARGB32_Premultiplied)
        return false;

    // An opaque premultiplied pixel is the same 32 bits in the opaque format. The view reads
    // the frame's pixels in place and holds the frame until the last picture made from it goes.
    auto* held = new QImage(frame);
    QImage opaque(held->constBits(), held->width(), held->height(), held->bytesPerLine(),
                  QImage::Format_RGB32, releaseFrame, held);
    opaque.setDevicePixelRatio(frame.devicePixelRatio());
    QSGTexture* shared = window->createTextureFromImage(opaque, QQuickWindow::TextureIsOpaque);
    if (!shared)
        return false;
    node->setTexture(shared);
    return true;
}

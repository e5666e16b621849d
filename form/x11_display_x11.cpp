#include "form/x11_display.h"
#include "x11/xrandr_screen.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

std::string x11DisplayName()
{
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return XrandrScreen::displayNameOf(x11->display());
    return {};
}

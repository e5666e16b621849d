#include "form/app_icon.h"

#include <QApplication>
#include <QIcon>

void applyApplicationIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/quillmoor.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral(QLMR_APP_ID));
}

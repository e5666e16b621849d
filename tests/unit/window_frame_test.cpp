// The main window's frame against a window manager that drops the fullscreen state of a window
// it has just mapped, as weston's X window manager does now and then. The drop is played by the
// window system's own report of the window's states, under Qt's offscreen platform.
#include "form/window_frame.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

/// How often the frame said it asked for fullscreen again since the last look.
int askedAgain = 0;

void countAskingAgain(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.contains(u"asking again"))
        ++askedAgain;
}

/// The main window as MainWindow has it: the frame hears each change of the window's states
/// and its showing.
class Window : public QWidget
{
public:
    Window() : frame(*this, [](const QRect&) {}) {}

    WindowFrame frame;

protected:
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange)
            frame.statesChanged();
    }
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (!event->spontaneous())
            frame.shown();
    }
};

/// The window system reports the window in these states, as a window manager would.
void windowManagerReports(Window& window, Qt::WindowStates states)
{
    QWindowSystemInterface::handleWindowStateChanged<QWindowSystemInterface::SynchronousDelivery>(
        window.windowHandle(), states);
    // What the frame queued in answer.
    QCoreApplication::processEvents();
}

/// A window asked for fullscreen before its showing, then shown, as the game starts.
void startFullScreen(Window& window)
{
    askedAgain = 0;
    window.frame.setFullScreenState(true);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.windowState() & Qt::WindowFullScreen);
}

TEST(WindowFrame, AFullscreenStateDroppedAtTheShowingIsAskedForAgainOnce)
{
    Window window;
    startFullScreen(window);

    windowManagerReports(window, Qt::WindowNoState);
    EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen) << "not asked for again";
    EXPECT_EQ(askedAgain, 1);

    // Dropped again, it is somebody's choice: the frame does not fight it.
    windowManagerReports(window, Qt::WindowNoState);
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(askedAgain, 1);
}

TEST(WindowFrame, WhatTheGameAskedOtherwiseIsLeftAsItIs)
{
    {
        SCOPED_TRACE("minimized out of fullscreen");
        Window window;
        startFullScreen(window);
        windowManagerReports(window, Qt::WindowMinimized);
        EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
        EXPECT_EQ(askedAgain, 0);
    }
    {
        SCOPED_TRACE("windowed play asked for");
        Window window;
        startFullScreen(window);
        window.frame.setFullScreenState(false);
        QCoreApplication::processEvents();
        windowManagerReports(window, Qt::WindowNoState);
        EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
        EXPECT_EQ(askedAgain, 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(countAskingAgain);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

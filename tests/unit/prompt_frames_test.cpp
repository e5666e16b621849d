// The view's Qt Quick widget draws a frame as soon as the engine hands one over, instead of
// after its own wait. The engine's hand-over is modelled as it is made: a call to the item's
// update() queued to the item. Only posted events are delivered here, never timers, so a frame
// drawn at all was drawn without the widget's wait. The engine's frames reach Qt Quick as
// opaque pictures that share the engine's pixels.
#include "player/opaque_frame.h"
#include "player/prompt_frames.h"

#include <QApplication>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

/// The engine's item: draws a rectangle and counts the frames it was asked for.
class FrameItem : public QQuickItem
{
public:
    FrameItem() { setFlag(ItemHasContents); }
    int frames = 0;

    /// What the engine does for each new frame: update() queued to the item.
    void handOver() { QMetaObject::invokeMethod(this, &QQuickItem::update, Qt::QueuedConnection); }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        ++frames;
        auto* node = static_cast<QSGRectangleNode*>(old);
        if (!node)
            node = window()->createRectangleNode();
        node->setRect(boundingRect());
        node->setColor(frames % 2 ? Qt::black : Qt::darkGray);
        return node;
    }
};

/// The engine's item as it hands its frames over without a GPU: each frame is painted in place
/// into one picture of its own, with an alpha channel, and shown by a new image node that owns a
/// texture made from that picture. The old node, and with it its texture, goes first.
class SoftwareFrameItem : public QQuickItem
{
public:
    SoftwareFrameItem() { setFlag(ItemHasContents); }
    int frames = 0;
    QColor colour = Qt::red;
    QImage picture;
    /// A frame had to be painted while something still held the picture (and so was copied).
    bool pictureWasHeld = false;
    QSGImageNode* node = nullptr;

    void handOver() { QMetaObject::invokeMethod(this, &QQuickItem::update, Qt::QueuedConnection); }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override
    {
        ++frames;
        delete old;
        node = nullptr;
        const QSize size = boundingRect().size().toSize();
        if (picture.size() != size)
            picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
        else if (!picture.isDetached())
            pictureWasHeld = true;
        picture.fill(colour);
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setRect(boundingRect());
        node->setTexture(window()->createTextureFromImage(picture));
        return node;
    }
};

/// The engine's Qt Quick widget, the web view's child, and the item of the engine's that its
/// root item holds from before the widget is shown.
template <typename Item = FrameItem> struct EngineWidget
{
    QQuickWidget* widget = nullptr;
    Item* item = nullptr;
};

/// The web view.
class View
{
public:
    View() : m_widget(std::make_unique<QWidget>())
    {
        new QVBoxLayout(m_widget.get());
        m_widget->resize(64, 48);
    }

    QWidget& widget() { return *m_widget; }

    template <typename Item = FrameItem> EngineWidget<Item> addEngineWidget()
    {
        EngineWidget<Item> made;
        made.widget = new QQuickWidget(m_widget.get());
        // The widget deletes the root item it is given, and the root its child.
        auto* root = new QQuickItem;
        made.widget->setContent(QUrl(), nullptr, root);
        made.item = new Item;
        made.item->setParent(root);
        made.item->setParentItem(root);
        made.item->setSize(QSizeF(64, 48));
        made.widget->resize(64, 48);
        m_widget->layout()->addWidget(made.widget);
        return made;
    }

private:
    std::unique_ptr<QWidget> m_widget;
};

/// Posted events only, a few times over: the hand-over and what it leads to. Timers never run
/// here.
void deliverPosted()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

/// Lets the first picture be drawn (with the widget's wait, timers included), so that what a
/// case counts is a later frame.
template <typename Item> void settle(Item& item)
{
    for (int i = 0; i < 50 && item.frames == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GT(item.frames, 0) << "the widget never drew its first picture";
}

/// Runs the event loop, timers included, long past the widget's wait, so that nothing is
/// left for it to draw.
void drain()
{
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(PromptFrames, AHandedOverFrameIsDrawnWithoutTheWidgetsWait)
{
    // Alone, the widget waits: the frame is not drawn while only posted events run. This is
    // what the next case is measured against.
    {
        View view;
        EngineWidget<> engine = view.addEngineWidget();
        view.widget().show();
        settle(*engine.item);
        const int before = engine.item->frames;
        engine.item->handOver();
        deliverPosted();
        EXPECT_EQ(engine.item->frames, before) << "the widget drew without its wait";
    }
    View view;
    EngineWidget<> engine = view.addEngineWidget();
    PromptFrames prompt(&view.widget());
    view.widget().show();
    settle(*engine.item);
    for (int frame = 1; frame <= 3; ++frame) {
        const int before = engine.item->frames;
        engine.item->handOver();
        deliverPosted();
        EXPECT_EQ(engine.item->frames, before + 1) << "frame " << frame;
    }
    EXPECT_GE(prompt.broughtForward(), 3u);
}

TEST(PromptFrames, FollowsTheWidgetThatReplacesTheFirst)
{
    // A renderer that restarts leaves the view a new widget with a new item.
    View view;
    PromptFrames prompt(&view.widget());
    EngineWidget<> first = view.addEngineWidget();
    view.widget().show();
    settle(*first.item);
    delete first.widget;

    EngineWidget<> second = view.addEngineWidget();
    second.widget->show();
    settle(*second.item);
    const int before = second.item->frames;
    second.item->handOver();
    deliverPosted();
    EXPECT_EQ(second.item->frames, before + 1);
}

TEST(PromptFrames, AHiddenWidgetOrOtherChildrenAreLeftAlone)
{
    View view;
    view.widget().layout()->addWidget(new QWidget(&view.widget()));
    EngineWidget<> engine = view.addEngineWidget();
    PromptFrames prompt(&view.widget());
    view.widget().show();
    settle(*engine.item);

    // Out of sight nothing is drawn early; the frame waits for the widget to be seen again.
    engine.widget->hide();
    engine.item->handOver();
    deliverPosted();
    EXPECT_EQ(prompt.broughtForward(), 0u);

    // A call queued to the item that asks for no frame starts no wait, and nothing is drawn.
    engine.widget->show();
    drain();
    const int before = engine.item->frames;
    const quint64 brought = prompt.broughtForward();
    const auto nothing = [] {};
    QMetaObject::invokeMethod(engine.item, nothing, Qt::QueuedConnection);
    deliverPosted();
    EXPECT_EQ(engine.item->frames, before);
    EXPECT_EQ(prompt.broughtForward(), brought);
}

/// The colour in the middle of what the widget puts on the window.
QColor shownColour(QQuickWidget& widget)
{
    const QImage shown = widget.grab().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

TEST(PromptFrames, TheEnginesFramesAreShownOpaqueFromTheEnginesOwnPixels)
{
    // Unless the page's frames are said to be opaque, they reach Qt Quick with their alpha
    // channel, to be blended.
    {
        View view;
        auto engine = view.addEngineWidget<SoftwareFrameItem>();
        PromptFrames prompt(&view.widget());
        view.widget().show();
        settle(*engine.item);
        engine.item->handOver();
        deliverPosted();
        ASSERT_NE(engine.item->node, nullptr);
        EXPECT_TRUE(engine.item->node->texture()->hasAlphaChannel());
        EXPECT_EQ(prompt.shownOpaque(), 0u);
    }
    View view;
    auto engine = view.addEngineWidget<SoftwareFrameItem>();
    PromptFrames prompt(&view.widget());
    prompt.setFramesOpaque(true);
    view.widget().show();
    settle(*engine.item);
    for (const QColor colour : {QColor(Qt::green), QColor(Qt::blue), QColor(200, 100, 50)}) {
        engine.item->colour = colour;
        engine.item->handOver();
        deliverPosted();
        ASSERT_NE(engine.item->node, nullptr);
        EXPECT_FALSE(engine.item->node->texture()->hasAlphaChannel())
            << colour.name().toStdString();
        EXPECT_EQ(shownColour(*engine.widget), colour) << colour.name().toStdString();
        // The texture reads the engine's picture in place and holds it while it is shown.
        EXPECT_FALSE(engine.item->picture.isDetached()) << colour.name().toStdString();
    }
    // Each frame was painted in place: the texture let the picture go with the last frame.
    EXPECT_FALSE(engine.item->pictureWasHeld);
    EXPECT_GE(prompt.shownOpaque(), 3u);
}

// Qt Quick's private fields are read only under the Qt the game was built against: another
// release, a patch release included, may lay them out otherwise. There the frames are blended.
TEST(PromptFrames, ThePrivateFieldsAreReadOnlyUnderTheQtTheyWereBuiltFor)
{
    EXPECT_TRUE(privateFieldsReadable(QT_VERSION_STR));
    EXPECT_EQ(privateFieldsReadable(), qstrcmp(qVersion(), QT_VERSION_STR) == 0);
    const QByteArray others[] = {
        QByteArray::number(QT_VERSION_MAJOR) + '.' + QByteArray::number(QT_VERSION_MINOR) + '.' +
            QByteArray::number(QT_VERSION_PATCH + 1),
        QByteArray::number(QT_VERSION_MAJOR) + '.' + QByteArray::number(QT_VERSION_MINOR + 4) +
            ".2",
        QByteArray(QT_VERSION_STR) + '0',
        QByteArray::number(QT_VERSION_MAJOR) + '.' + QByteArray::number(QT_VERSION_MINOR),
        "",
    };
    for (const QByteArray& other : others)
        EXPECT_FALSE(privateFieldsReadable(other.constData())) << other.constData();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the game draws without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

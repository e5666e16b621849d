#include "form/player_input_filter.h"
#include "integration/focus_rules.h"
#include "integration/player_input_rules.h"
#include "tests/fakes/presentation_rig.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Input = PlayerInputRules::Input;

/// A widget that notes which events reached it.
class Recorder : public QWidget
{
public:
    using QWidget::QWidget;
    std::vector<std::string> received;

protected:
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            received.push_back(static_cast<QMouseEvent*>(e)->button() == Qt::RightButton
                                   ? "right press"
                                   : "left press");
            break;
        case QEvent::KeyPress:
            received.push_back("key " + std::to_string(static_cast<QKeyEvent*>(e)->key()));
            break;
        default:
            break;
        }
        return QWidget::event(e);
    }
};

QMouseEvent mouse(QEvent::Type type, Qt::MouseButton button)
{
    return QMouseEvent(type, QPointF(10, 10), QPointF(10, 10), button, button, Qt::NoModifier);
}

QKeyEvent key(QEvent::Type type, int code, bool autoRepeat = false)
{
    return QKeyEvent(type, code, Qt::NoModifier, QString(), autoRepeat);
}

struct TranslateCase
{
    const char* name;
    std::unique_ptr<QEvent> event;
    std::optional<Input> input;
    bool autoRepeat;
};

std::vector<TranslateCase> translateCases()
{
    std::vector<TranslateCase> cases;
    const auto add = [&](const char* name, QEvent* event, std::optional<Input> input,
                         bool autoRepeat = false) {
        cases.push_back({name, std::unique_ptr<QEvent>(event), input, autoRepeat});
    };
    using T = QEvent::Type;
    const auto m = [](T type, Qt::MouseButton button) {
        return new QMouseEvent(mouse(type, button));
    };
    const auto k = [](T type, int code, bool repeat = false) {
        return new QKeyEvent(key(type, code, repeat));
    };
    add("RightPress", m(T::MouseButtonPress, Qt::RightButton), Input::RightButtonDown);
    add("RightRelease", m(T::MouseButtonRelease, Qt::RightButton), Input::RightButtonUp);
    add("RightDoubleClick", m(T::MouseButtonDblClick, Qt::RightButton),
        Input::RightButtonDoubleClick);
    add("LeftPress", m(T::MouseButtonPress, Qt::LeftButton), Input::Other);
    add("ContextMenu", new QContextMenuEvent(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(1, 1)),
        Input::ContextMenuRequest);
    add("MenuDown", k(T::KeyPress, Qt::Key_Menu), Input::MenuKeyDown);
    add("MenuUp", k(T::KeyRelease, Qt::Key_Menu), Input::MenuKeyUp);
    add("CtrlDown", k(T::KeyPress, Qt::Key_Control), Input::CtrlDown);
    add("CtrlUp", k(T::KeyRelease, Qt::Key_Control), Input::CtrlUp);
    add("ReturnDown", k(T::KeyPress, Qt::Key_Return), Input::EnterDown);
    add("KeypadEnterRepeat", k(T::KeyPress, Qt::Key_Enter, true), Input::EnterDown, true);
    add("ReturnUp", k(T::KeyRelease, Qt::Key_Return), Input::Other);
    add("SuperLeftDown", k(T::KeyPress, Qt::Key_Super_L), Input::SuperDown);
    add("SuperRightUp", k(T::KeyRelease, Qt::Key_Super_R), Input::SuperUp);
    add("MetaDown", k(T::KeyPress, Qt::Key_Meta), Input::SuperDown);
    add("LetterDown", k(T::KeyPress, Qt::Key_A), Input::Other);
    add("Wheel", new QEvent(T::Wheel), std::nullopt);
    add("MouseMove", new QEvent(T::MouseMove), std::nullopt);
    return cases;
}

TEST(PlayerInputFilter, TranslatesQtEventsForTheFilter)
{
    for (const TranslateCase& c : translateCases()) {
        SCOPED_TRACE(c.name);
        const std::optional<PlayerInputRules::Event> got = PlayerInputFilter::translate(*c.event);
        ASSERT_EQ(got.has_value(), c.input.has_value());
        if (got) {
            EXPECT_EQ(got->input, *c.input);
            EXPECT_EQ(got->autoRepeat, c.autoRepeat);
        }
    }
}

// The filter on a widget tree as the web view builds it: one input child, replaced by a new
// one when the renderer restarts.
struct Rig
{
    Rig()
    {
        input = new Recorder(&view);
        view.setFocusProxy(input);
        focus.start();
    }

    static void press(QWidget* target, Qt::MouseButton button)
    {
        QMouseEvent event = mouse(QEvent::MouseButtonPress, button);
        QApplication::sendEvent(target, &event);
    }

    PresentationRig p;
    FocusRules focus{p.presentation, p.window, p.channel.movie()};
    PlayerInputRules rules{p.presentation, focus};
    QWidget view;
    Recorder* input = nullptr;
    PlayerInputFilter adapter{&view, rules};
};

TEST(PlayerInputFilter, AnInputChildMadeAfterInstallIsFilteredFromTheStart)
{
    PresentationRig p;
    FocusRules focus{p.presentation, p.window, p.channel.movie()};
    PlayerInputRules rules{p.presentation, focus};
    QWidget view;
    PlayerInputFilter adapter{&view, rules};
    rules.install(adapter);

    auto* input = new Recorder(&view);
    Rig::press(input, Qt::RightButton);
    Rig::press(input, Qt::LeftButton);

    EXPECT_EQ(input->received, std::vector<std::string>{"left press"});
}

TEST(PlayerInputFilter, FiltersNothingBeforeInstall)
{
    Rig rig;
    Rig::press(rig.input, Qt::RightButton);
    EXPECT_EQ(rig.input->received, std::vector<std::string>{"right press"});
}

TEST(PlayerInputFilter, SwallowsAtTheInputChildAndAtTheOneThatReplacesIt)
{
    Rig rig;
    rig.rules.install(rig.adapter);
    Rig::press(rig.input, Qt::RightButton);
    Rig::press(rig.input, Qt::LeftButton);
    EXPECT_EQ(rig.input->received, std::vector<std::string>{"left press"});

    delete rig.input;
    auto* restarted = new Recorder(&rig.view);
    Rig::press(restarted, Qt::RightButton);
    QKeyEvent ctrl = key(QEvent::KeyPress, Qt::Key_Control);
    QApplication::sendEvent(restarted, &ctrl);
    QKeyEvent enter = key(QEvent::KeyPress, Qt::Key_Return);
    QApplication::sendEvent(restarted, &enter);

    EXPECT_EQ(restarted->received,
              std::vector<std::string>{"key " + std::to_string(Qt::Key_Return)});
    // Ctrl+Enter at the new child: the presentation switched once, and told the movie.
    EXPECT_EQ(rig.p.player.calls(), std::vector<std::string>{"SwitchFullscreenMarker(true)"});
    EXPECT_TRUE(rig.p.presentation.fullScreen());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

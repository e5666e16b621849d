// What the tests' host adds to the game as it ships: a test pad among the machine's pads, read
// through SDL as a pad plugged in is. A test moves it by appending commands to the file that
// QLMR_TEST_PADS names, one a line (Pad::TestPad::drive), one carried out before each reading of
// the pads: SDL reports the pad's state as it finds it, and a press and its release carried out
// together would be none, however slowly a loaded machine reads.

#include "form/gamepad_input.h"
#include "tests/fakes/test_pad.h"

#include <QFile>
#include <QLoggingCategory>
#include <deque>
#include <string>

namespace {

Q_LOGGING_CATEGORY(lcTestPads, "quillmoor.pads")

class CommandedPads final : public Pad::Source
{
public:
    CommandedPads(std::unique_ptr<Pad::Source> machine, QString commands)
        : m_machine(std::move(machine)), m_commands(std::move(commands))
    {}

    std::vector<Pad::Event> poll() override
    {
        readCommands();
        if (!m_pending.empty()) {
            std::string why;
            if (!m_pad.drive(m_pending.front(), why))
                qCWarning(lcTestPads).noquote() << "test pad:" << QString::fromStdString(why);
            m_pending.pop_front();
        }
        return m_machine->poll();
    }

private:
    void readCommands()
    {
        QFile file(m_commands);
        if (!file.open(QIODevice::ReadOnly) || file.size() <= m_offset)
            return;
        file.seek(m_offset);
        const QByteArray text = file.readAll();
        const qsizetype end = text.lastIndexOf('\n');
        if (end < 0)
            return;
        m_offset += end + 1;
        for (const QByteArray& line : text.left(end).split('\n'))
            if (!line.trimmed().isEmpty())
                m_pending.push_back(line.trimmed().toStdString());
    }

    std::unique_ptr<Pad::Source> m_machine;
    // After the machine's pads: pulled out before SDL's game controllers stop.
    Pad::TestPad m_pad;
    QString m_commands;
    qint64 m_offset = 0;
    std::deque<std::string> m_pending;
};

std::unique_ptr<Pad::Source> openCommandedPads(std::string& why)
{
    std::unique_ptr<Pad::Source> machine = Pad::openSdlSource(why);
    if (!machine)
        return nullptr;
    return std::make_unique<CommandedPads>(std::move(machine),
                                           qEnvironmentVariable("QLMR_TEST_PADS"));
}

// Before main: the game opens its pads once it runs.
[[maybe_unused]] const bool kTestPadsInPlace =
    (GamepadInput::setSourceOpener(&openCommandedPads), true);

} // namespace

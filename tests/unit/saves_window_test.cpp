#include "form/saves_window.h"

#include <gtest/gtest.h>

TEST(SavesWindow, AProfileIsSummedUpByWhatItsXmlSaysOfItself)
{
    const struct
    {
        const char* text;
        const char* summary;
    } cases[] = {
        {"<level n=\"3\" name=\"Tower\"/>\r\n", "level n=3 name=Tower"},
        {"<?xml version=\"1.0\"?>\n<profile><level>4</level></profile>", "profile"},
        {"<save a=\"&amp;&lt;\"/>", "save a=&<"},
        // Not XML the game wrote: its first words, whitespace folded.
        {"just   some\ntext", "just some text"},
        {"", ""},
        {"<unclosed attr=", "<unclosed attr="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavesWindow::summaryOf(QString::fromUtf8(c.text)).toStdString(), c.summary)
            << c.text;
    // A long one is cut for the list.
    EXPECT_EQ(SavesWindow::summaryOf(QString(500, u'x')).size(), 80);
}

// The line under the list comes from the window's state alone, so that a refresh of the list
// (a game that starts or ends, the list read again after a restore) shows what still holds.
TEST(SavesWindow, TheLineUnderTheListSaysWhatHoldsFirst)
{
    using Outcome = SavesWindow::Outcome;
    const QString running =
        "The game is running: close it to bring a save back, or it would write over it.";
    const struct
    {
        const char* name;
        SavesWindow::State state;
        QString text;
    } cases[] = {
        {"nothing kept", {false, false, Outcome::None, {}, {}, {}}, "No save has been kept yet."},
        {"nothing done yet", {false, true, Outcome::None, {}, {}, {}}, ""},
        {"brought back",
         {false, true, Outcome::BroughtBack, "Player AMY", "13/12/2026 22:59:00", {}},
         "Brought back Player AMY as it was on 13/12/2026 22:59:00."},
        // A failure stays said after the list is read again.
        {"not brought back",
         {false, true, Outcome::NotBroughtBack, {}, {}, {}},
         "That version could not be brought back; the game's log says why."},
        {"a game runs", {true, true, Outcome::None, {}, {}, {}}, running},
        // A game started since the last restore: that it runs matters more.
        {"a game runs after a restore",
         {true, true, Outcome::BroughtBack, "High scores", "x", {}},
         running},
        {"the folder could not be opened",
         {true, false, Outcome::FolderNotOpened, "/home/p/saves", {}, {}},
         "The saves folder could not be opened: /home/p/saves"},
        // An export reads the saves only: a game running meanwhile changes nothing of it.
        {"exported while a game runs",
         {true, true, Outcome::Exported, "/home/p/s.zip", {}, "3 saves and 4 kept versions."},
         "Exported to /home/p/s.zip: 3 saves and 4 kept versions."},
        {"nothing to export",
         {false, false, Outcome::NotExported, "/home/p/s.zip", {}, "There are no saves yet."},
         "Nothing was exported: There are no saves yet."},
        // A refused archive is said whether or not anything was ever kept here.
        {"an archive refused",
         {false, false, Outcome::NotImported, "/tmp/x.zip", {}, "\"a/../b\" climbs out"},
         "/tmp/x.zip was not imported: \"a/../b\" climbs out. Nothing was changed."},
        {"an import while a game runs",
         {true, true, Outcome::ImportWhileAGameRuns, {}, {}, {}},
         "The game is running: close it to import saves, or it would write over them. Nothing "
         "was changed."},
        {"imported",
         {false, true, Outcome::Imported, "/tmp/x.zip", {}, "brought in 2 saves."},
         "From /tmp/x.zip: brought in 2 saves. Each save replaced is kept below: Restore brings "
         "it back."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavesWindow::statusText(c.state), c.text) << c.name;
}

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

// The least a Qt Widgets program does before it can show anything: the application object,
// its platform plugin and its connection to the display. Then it ends.
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}

// Entry point of the messenger.
#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::fprintf(stderr, "tovik: the main window is not available in this build yet\n");
    return 0;
}

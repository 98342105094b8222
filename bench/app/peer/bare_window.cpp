// The start benchmark's peer: a program of its own that links only Qt's widgets, shows an empty
// QMainWindow and reports its first paint as the application's start does.
#include "bench/app/FirstPaint.hpp"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    bramlet::bench::FirstPaint firstPaint;
    QMainWindow window;
    window.installEventFilter(&firstPaint);
    window.show();
    return QApplication::exec();
}

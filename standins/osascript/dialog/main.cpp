// The administrator prompt's dialog on the simulated Mac: the prompt's text with OK and
// Cancel, run by the osascript stand-in as the calling user. Exit status 0 for OK, 1 for
// Cancel or a closed dialog. It opens above every window and takes the focus, as the system's
// prompt does: the application that asked waits behind it.
//   osascript-prompt <prompt text>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 64;
    }
    QApplication application(argc, argv);
    QMessageBox box;
    box.setWindowTitle("osascript");
    box.setIcon(QMessageBox::Warning);
    box.setText(QString::fromLocal8Bit(argv[1]));
    box.setInformativeText("Enter an administrator's name and password to allow this. (On the "
                           "simulated Mac, OK stands for a correct password.)");
    QPushButton* ok = box.addButton("OK", QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
    return box.clickedButton() == ok ? 0 : 1;
}

// The desktop's real services as the view models use them: the open panel that chooses files,
// folders and bundles together, and alerts that answer with the button pressed.
#include "app/ui/DesktopWorkspace.hpp"
#include "app/ui/ItemChooserDialog.hpp"
#include "app/ui/MessageBoxAlerts.hpp"

#include "tests/support/CaseLabel.hpp"
#include "tests/support/app/QtPrinting.hpp"
#include "tests/support/ui/Screenshots.hpp"
#include "tests/support/ui/UiEvents.hpp"

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace bramlet {
namespace {
namespace fs = std::filesystem;

// Gives each test a fresh folder with the item kinds the chooser must tell apart: a plain folder,
// two bundles that are really directories and one ordinary file. The helpers open a dialog on it,
// find rows by name and read back what was chosen.
class ItemChooser : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder.
        // Ids are reused, so anything left by an earlier run is removed first.
        folder = fs::temp_directory_path() / ("chooser-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "Installers");
        fs::create_directories(folder / "Kettle Bass Lite.vst3/Contents");
        fs::create_directories(folder / "Kettle Echo.pkg/Contents");
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before a dialog lists the folder.
        std::ofstream(folder / "Kettle Synth 1.2.pkg") << "xar!";
    }
    void TearDown() override { fs::remove_all(folder); }

    OpenPanelRequest mixedRequest() const {
        return {.title = "Choose Installers",
                .message = "Choose installers, plugins or folders.",
                .canChooseFiles = true,
                .canChooseDirectories = true,
                .allowsMultipleSelection = true};
    }

    // Opens the dialog on the folder and waits until its list shows the four items.
    QAbstractItemView* openOn(ItemChooserDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(folder.string()));
        dialog.show();
        QAbstractItemView* view = nullptr;
        // The file system model fills its list in the background, so rows turn up only while the
        // event loop runs. The wait ends when a file view shows them all.
        EXPECT_TRUE(test::turnEventLoopUntil([&] {
            // The file dialog holds a list view and a tree view and shows one at a time, next to
            // other item views such as its sidebar. Name and visibility together pick the one in
            // use.
            for (auto* candidate : dialog.findChildren<QAbstractItemView*>()) {
                const bool fileList =
                    candidate->objectName() == "listView" || candidate->objectName() == "treeView";
                if (fileList && candidate->isVisible() &&
                    candidate->model()->rowCount(candidate->rootIndex()) == 4) {
                    view = candidate;
                }
            }
            return view != nullptr;
        }));
        // This is null after a time-out. The failed EXPECT does not end the test, so callers
        // assert on the view before they use it.
        return view;
    }

    // Finds a row by the text it displays. A missing name is reported as a failure and gives an
    // invalid index, so the caller goes on and the message names the item.
    QModelIndex row(QAbstractItemView* view, const std::string& name) {
        const QAbstractItemModel* model = view->model();
        for (int i = 0; i < model->rowCount(view->rootIndex()); ++i) {
            const QModelIndex index = model->index(i, 0, view->rootIndex());
            if (index.data().toString().toStdString() == name) {
                return index;
            }
        }
        ADD_FAILURE() << "no row " << name;
        return {};
    }

    std::vector<std::string> chosenNames(const ItemChooserDialog& dialog) {
        std::vector<std::string> names;
        for (const QUrl& url : dialog.chosenUrls()) {
            names.push_back(fs::path(url.toLocalFile().toStdString()).filename().string());
        }
        // Sorting makes the result independent of the order in which the dialog returns its
        // selection, so expected lists are written in sorted order.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

TEST_F(ItemChooser, OpenChoosesFilesFoldersAndBundlesTogether) {
    ItemChooserDialog dialog(mixedRequest());
    QAbstractItemView* view = openOn(dialog);
    ASSERT_NE(view, nullptr);
    for (const char* name : {"Installers", "Kettle Bass Lite.vst3", "Kettle Synth 1.2.pkg"}) {
        // Select adds to what is already selected, so the three calls build up one mixed
        // selection; Rows extends each to all columns of its row.
        view->selectionModel()->select(row(view, name),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    test::saveScreenshot(dialog, "open_panel_mixed_selection");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(chosenNames(dialog), (std::vector<std::string>{"Installers", "Kettle Bass Lite.vst3",
                                                             "Kettle Synth 1.2.pkg"}));
}

// Each half has its own scope and dialog, because the first one is finished once a bundle has been
// chosen.
TEST_F(ItemChooser, DoubleClickChoosesABundleAndOpensAPlainFolder) {
    {
        ItemChooserDialog dialog(mixedRequest());
        QAbstractItemView* view = openOn(dialog);
        ASSERT_NE(view, nullptr);
        const QRect bundle = view->visualRect(row(view, "Kettle Echo.pkg"));
        // visualRect is given in viewport coordinates, so the click has to go to the viewport and
        // not to the view around it.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, bundle.center());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(chosenNames(dialog), std::vector<std::string>{"Kettle Echo.pkg"});
    }
    {
        ItemChooserDialog dialog(mixedRequest());
        QAbstractItemView* view = openOn(dialog);
        ASSERT_NE(view, nullptr);
        const QRect plain = view->visualRect(row(view, "Installers"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, plain.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, plain.center());
        // Entering a folder must leave the dialog open with nothing chosen, the opposite of what
        // the bundle did above.
        EXPECT_TRUE(
            test::turnEventLoopUntil([&] { return dialog.directory().dirName() == "Installers"; }));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.chosenUrls().empty());
    }
}

// The two .pkg items carry the point: "Kettle Echo.pkg" is a directory and counts as a package,
// "Kettle Synth 1.2.pkg" is a file and does not. The extension alone cannot decide.
TEST_F(ItemChooser, BundlesAreFilePackagesPlainFoldersAndFilesAreNot) {
    EXPECT_TRUE(ItemChooserDialog::isFilePackage(
        QString::fromStdString((folder / "Kettle Bass Lite.vst3").string())));
    EXPECT_TRUE(ItemChooserDialog::isFilePackage(
        QString::fromStdString((folder / "Kettle Echo.pkg").string())));
    EXPECT_FALSE(
        ItemChooserDialog::isFilePackage(QString::fromStdString((folder / "Installers").string())));
    EXPECT_FALSE(ItemChooserDialog::isFilePackage(
        QString::fromStdString((folder / "Kettle Synth 1.2.pkg").string())));
}

// Qt's desktop services say why they failed only in a warning, which becomes the answer.
TEST(DesktopWorkspace, AnAddressNothingOpensAnswersWithTheDesktopsReason) {
    DesktopWorkspace workspace;
    const std::optional<std::string> reason = workspace.openUrl(QUrl("bramlet-nowhere:thing"));
    ASSERT_TRUE(reason);
    // The wording comes from the desktop and can differ between systems, so only its presence is
    // checked.
    EXPECT_FALSE(reason->empty());
}

// One button to press and the answer expected for it, which is the button's index in the alert's
// own list.
struct PressCase {
    std::string label;
    const char* pressed;
    int answer;
};
// GoogleTest finds this by argument lookup and prints the label in failure messages in place of
// the raw bytes.
void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.label;
}

class MessageBoxAlertsPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(MessageBoxAlertsPress, AnswersWithTheIndexOfThePressedButton) {
    MessageBoxAlerts alerts;
    const Alert alert{.style = Alert::Style::warning,
                      .message = "Uninstall 2 plugins?",
                      .informativeText = "User copies go to the Trash.",
                      .buttons = {"Uninstall", "Cancel"}};
    // The box is read and closed inside its modal loop and checked after it: a failed check
    // inside the loop would leave the box open until the time-out.
    bool wasMessageBox = false;
    QString text;
    QString informativeText;
    std::vector<QString> buttons;
    // The handler has to be set up before present is called, because present does not return until
    // the box is closed. The locals it fills by reference outlive that call.
    test::whenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        wasMessageBox = box != nullptr;
        // Anything else that opens, or nothing at all, must not keep the loop waiting, so another
        // modal is closed and the check after the loop reports it.
        if (box == nullptr) {
            if (modal != nullptr) {
                modal->close();
            }
            return;
        }
        text = box->text();
        informativeText = box->informativeText();
        // Both cases show the same box, so one of them is enough for the picture.
        if (GetParam().answer == 0) {
            test::saveScreenshot(*box, "alert_two_buttons");
        }
        QAbstractButton* press = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            buttons.push_back(button->text());
            if (button->text() == GetParam().pressed) {
                press = button;
            }
        }
        if (press != nullptr) {
            QTest::mouseClick(press, Qt::LeftButton);
        }
        // If no button matched, or the click did not close the box, it is ended here so that
        // present returns and the checks can report.
        if (box->isVisible()) {
            box->done(-1);
        }
    });
    const int answer = alerts.present(alert);
    ASSERT_TRUE(wasMessageBox);
    EXPECT_EQ(text, "Uninstall 2 plugins?");
    EXPECT_EQ(informativeText, "User copies go to the Trash.");
    // The platform decides how buttons are arranged, so their order is left open; the answer must
    // still follow the order in the alert.
    EXPECT_THAT(buttons, ::testing::UnorderedElementsAre("Uninstall", "Cancel"));
    EXPECT_EQ(answer, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MessageBoxAlertsPress,
                         ::testing::Values(PressCase{"First", "Uninstall", 0},
                                           PressCase{"Second", "Cancel", 1}),
                         test::CaseLabel());

} // namespace
} // namespace bramlet

// The live log drawer at the bottom of the batch screen: "Live Output Log" with "Copy Log" and
// "Hide" above every line of the view model's live log, monospaced, two points apart and
// selectable. New lines are appended, never the whole log rewritten, so a long run stays smooth;
// the view follows the newest line whenever the count changes.
#pragma once

#include "app/models/AppServices.hpp"
#include "app/models/batch/BatchInstallerViewModel.hpp"

#include <QWidget>

#include <cstddef>
#include <string>

class QPlainTextEdit;

namespace bramlet {

class LogDrawer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int drawerHeight = 190;

    LogDrawer(BatchInstallerViewModel& model, Clipboard& clipboard, QWidget* parent);
    // Appends the lines not shown yet, or starts over when the log was emptied or replaced.
    void refreshLines();
    // Shown again after "Hide": from the top, until the next line arrives.
    void scrollToTop();
    QPlainTextEdit* textView() const { return text_; }

private:
    BatchInstallerViewModel& model_;
    Clipboard& clipboard_;
    QPlainTextEdit* text_;
    std::size_t shownCount_ = 0;
    std::string firstShown_;
    std::string lastShown_;
};

} // namespace bramlet

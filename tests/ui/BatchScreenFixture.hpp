// The batch screen's tests: its window, and the steps and reads they share.
#pragma once

#include "app/batch/BatchInstallerView.hpp"
#include "app/batch/ConfirmationSheet.hpp"
#include "app/models/batch/BatchInstallerViewModel.hpp"
#include "app/ui/ElidedLabel.hpp"
#include "app/ui/SymbolTextLabel.hpp"
#include "app/ui/Symbols.hpp"

#include "tests/support/app/QtPrinting.hpp"
#include "tests/support/ui/BatchScreenWindow.hpp"
#include "tests/support/ui/Screenshots.hpp"
#include "tests/support/ui/UiEvents.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace bramlet::test {

inline QUrl fileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

inline QString symbolOf(const QWidget* widget) {
    return widget ? widget->property(Symbols::property).toString() : QString();
}

class BatchScreenTest : public ::testing::Test, protected BatchScreenWindow {
protected:
    BatchScreenTest() : BatchScreenWindow(QSize(1100, 780)) { settle(); }

    // Queues the inputs and lets the scan answer with `preview`.
    void scanTo(vessik::BatchPreview preview, std::vector<std::string> lines = {},
                std::vector<std::string> inputs = {"/Users/me/Downloads/Synth Bundle.dmg"}) {
        previews->willAnswer(FakePreviewBuilder::returning(std::move(preview), std::move(lines)));
        std::vector<QUrl> urls;
        for (const auto& input : inputs) {
            urls.push_back(fileUrl(input));
        }
        model->addInputs(urls, true);
        fakes.workers.runAll("scan");
        fakes.mainThread.runAll();
        settle();
    }

    // Lets the scan that is running answer with `preview`.
    void finishScan(vessik::BatchPreview preview) {
        previews->willAnswer(FakePreviewBuilder::returning(std::move(preview)));
        fakes.workers.runAll("scan");
        fakes.mainThread.runAll();
        settle();
    }

    void event(vessik::RunnerEvent event) {
        model->handleRunnerEvent(event);
        settle();
    }

    template <typename Widget = QWidget> Widget* find(const char* name) const {
        auto* widget = view->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    template <typename Widget = QWidget> std::vector<Widget*> findAll(const char* name) const {
        const auto found = view->findChildren<Widget*>(name);
        return {found.begin(), found.end()};
    }
    QString textOf(const char* name) const {
        if (auto* elided = view->findChild<ElidedLabel*>(name)) {
            return elided->fullText();
        }
        if (auto* label = view->findChild<QLabel*>(name)) {
            return label->text();
        }
        if (auto* button = view->findChild<QAbstractButton*>(name)) {
            return QString(button->text()).replace("&&", "&");
        }
        ADD_FAILURE() << "no text named " << name;
        return {};
    }
    // Whether the named text is drawn whole once the layouts have settled (nested ones take more
    // than one event-loop turn): a one-line label not elided, a wrapping one as tall as its lines
    // at the width it was given.
    bool showsWholeText(const char* name) const {
        constexpr std::chrono::milliseconds settleLimit{500};
        if (auto* elided = view->findChild<ElidedLabel*>(name)) {
            return turnEventLoopUntil(
                [elided] {
                    return elided->text() == QString(elided->fullText()).replace(u'\n', u' ');
                },
                settleLimit);
        }
        auto* label = view->findChild<QLabel*>(name);
        if (label == nullptr) {
            if (auto* symbolText = view->findChild<SymbolTextLabel*>(name)) {
                label = symbolText->textLabel();
            }
        }
        EXPECT_NE(label, nullptr) << name;
        return label != nullptr &&
               turnEventLoopUntil(
                   [label] { return label->height() >= label->heightForWidth(label->width()); },
                   settleLimit);
    }
    bool shows(const char* name) const {
        auto* widget = view->findChild<QWidget*>(name);
        return widget != nullptr && widget->isVisibleTo(window.get());
    }
    bool enabled(const char* name) const {
        auto* widget = find(name);
        return widget != nullptr && widget->isEnabled();
    }
    // Clicks as a user does, on the window at the button's centre: a button that is hidden,
    // disabled or covered there takes no click.
    void click(const char* name) {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr);
        QWidget* top = button->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(top, button->rect().center()));
        settle();
    }
    void shot(const std::string& state) { saveScreenshot(*window, state); }

    ConfirmationSheet* sheet() const { return view->findChild<ConfirmationSheet*>(); }

    void confirm() {
        click("actionButton");
        ASSERT_NE(sheet(), nullptr) << "the click opened no sheet";
        ASSERT_TRUE(sheet()->isVisible());
        QTest::keyClick(sheet(), Qt::Key_Return);
        settle();
        ASSERT_TRUE(model->isInstalling());
    }

    // Plays a whole run through the coordinator and the main queue, as the program would.
    void runToEnd(std::vector<vessik::RunnerEvent> events, std::int32_t status) {
        coordinator->events = std::move(events);
        coordinator->status = status;
        confirm();
        fakes.workers.runAll("install");
        fakes.mainThread.runAll();
        settle();
        ASSERT_FALSE(model->isInstalling());
    }
};

} // namespace bramlet::test

/*
 * Drives AuditorTableModel against a fixture's list model with faked workers and main queue, and
 * reads back what a table view would get: counts, cells by role and row lookups. The table keeps
 * its own picture of the visible list, so a change in f.model shows up after reload() and not
 * before. A reload that finds the same rows announces changed data; one that finds other rows
 * resets. The last test lets Qt's own checker watch a chain of such reloads and gathers its
 * complaints through a message handler.
 */
#include "app/models/auditor/AuditorTableModel.hpp"

#include "tests/models/AuditorFixture.hpp"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bramlet {
namespace {

using test::AuditorFixture;
using test::samplePlugin;
using vessik::AuditedPlugin;

// Reads a cell as text; the column enum's numeric value is taken as the table's column index.
QString cell(const AuditorTableModel& model, int row, AuditColumn column,
             int role = Qt::DisplayRole) {
    return model.data(model.index(row, static_cast<int>(column)), role).toString();
}

TEST(AuditorTableModel, RowsAreTheVisibleListAndCellsItsTexts) {
    AuditorFixture f;
    AuditedPlugin echo = samplePlugin("Echo");
    echo.bundleID = "com.acme.echo";
    echo.formats = {vessik::PlugInFormat::vst3, vessik::PlugInFormat::au};
    echo.hasShadowingDuplicate = true;
    echo.totalSizeBytes = 2500;
    AuditedPlugin bare = samplePlugin("Bare");
    f.load({echo, bare});
    AuditorTableModel model(f.model);

    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 8);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Version");
    EXPECT_EQ(cell(model, 0, AuditColumn::plugin), "Bare"); // name order
    EXPECT_EQ(cell(model, 1, AuditColumn::plugin), "Echo");
    EXPECT_EQ(cell(model, 1, AuditColumn::version), "—");
    EXPECT_EQ(cell(model, 1, AuditColumn::size), "3 KB");
    // Bare was given no size here, which shows as a dash and not as zero kilobytes.
    EXPECT_EQ(cell(model, 0, AuditColumn::size), "—");
    EXPECT_EQ(cell(model, 1, AuditColumn::plugin, Qt::ToolTipRole),
              "Duplicate installation detected");
    EXPECT_EQ(cell(model, 0, AuditColumn::plugin, Qt::ToolTipRole), "");
    EXPECT_EQ(cell(model, 1, AuditColumn::vendor, AuditorTableModel::subtitleRole),
              "com.acme.echo");
    EXPECT_EQ(model.data(model.index(1, 3), AuditorTableModel::formatsRole).toStringList(),
              (QStringList{"VST3", "AU"}));
    EXPECT_EQ(model.rowOf("Echo"), 1);
    EXPECT_EQ(model.pluginIDAt(0), "Bare");

    // A search hides a row; the model follows only when reloaded.
    f.model.setSearchText("ech");
    EXPECT_EQ(model.rowCount(), 2);
    model.reload();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowOf("Bare"), -1);
    // One row is left, so row 5 lies past the end and yields no ID.
    EXPECT_EQ(model.pluginIDAt(5), std::nullopt);
}

TEST(AuditorTableModel, SameRowsRefreshTheirCellsWithoutAReset) {
    AuditorFixture f;
    f.load({samplePlugin("Echo")});
    AuditorTableModel model(f.model);
    int resets = 0;
    int changes = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    f.model.verifySignature("Echo");
    // The check runs on the signatures worker and its result comes back through the main queue, so
    // both are drained before reload() can see it.
    f.fakes.workers.runAll("signatures");
    f.fakes.mainThread.runAll();
    model.reload();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(changes, 1);
    f.model.chooseSortOption(AuditSortOption::size);
    // The new sort order and the added Alpha reach the table in one reload, hence one reset for
    // two changes.
    f.load({samplePlugin("Echo"), samplePlugin("Alpha")});
    model.reload();
    EXPECT_EQ(resets, 1);
}

// Qt's own checks of the model's contract run on every change while the list is searched,
// re-sorted, rescanned and re-checked; each broken rule is one warning in their category.
std::vector<std::string>* modelTestFailures = nullptr;
// Qt takes a plain function pointer, so the handler cannot capture the vector and reaches it
// through modelTestFailures.
void collectModelTestFailures(QtMsgType type, const QMessageLogContext& context,
                              const QString& message) {
    if (modelTestFailures && context.category && std::string(context.category) == "qt.modeltest" &&
        type != QtDebugMsg) {
        modelTestFailures->push_back(message.toStdString());
    }
}

TEST(AuditorTableModel, KeepsQtsModelContractThroughEveryChange) {
    std::vector<std::string> failures;
    modelTestFailures = &failures;
    const QtMessageHandler previous = qInstallMessageHandler(collectModelTestFailures);
    {
        // The inner scope destroys tester and model while the handler is still installed, so
        // warnings raised on teardown count too.
        AuditorFixture f;
        AuditorTableModel model(f.model);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        f.load({samplePlugin("Echo"), samplePlugin("Alpha"), samplePlugin("Delta")});
        model.reload();
        f.model.setSearchText("a");
        model.reload();
        f.model.chooseSortOption(AuditSortOption::size);
        f.model.toggleSortDirection();
        model.reload();
        f.model.verifySignature("Alpha");
        f.fakes.workers.runAll("signatures");
        f.fakes.mainThread.runAll();
        model.reload();
        f.model.setSearchText("");
        f.load({samplePlugin("Beta")});
        model.reload();
        f.load({});
        model.reload();
        EXPECT_EQ(model.rowCount(), 0);
    }
    // The handler goes before the pointer and the local vector it writes to.
    qInstallMessageHandler(previous);
    modelTestFailures = nullptr;
    EXPECT_EQ(failures, std::vector<std::string>{});
}

} // namespace
} // namespace bramlet

// The auditor's list on 5,000 plug-ins, on the main thread: one keystroke of search, one sort
// change and one chip change, each from the view model's change to the repainted table, beside a
// bare QSortFilterProxyModel over the same rows doing the same in one run, rounds interleaved.
// Prints the median time of each, the ratio ours/peer and the one-minute load; the goal is 16 ms
// or less for ours.
#include "app/auditor/AuditorTable.hpp"
#include "app/models/auditor/AuditorTableColumns.hpp"
#include "app/models/auditor/PluginAuditorViewModel.hpp"
#include "bench/Timing.hpp"

#include "tests/support/ui/AuditorScreenWindow.hpp"

#include <QApplication>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace bramlet;
using vessik::AuditedPlugin;
using vessik::BinaryArchitecture;
using vessik::PlugInFormat;

constexpr int pluginCount = 5000;
constexpr int rounds = 25;

// The fields set here follow from the index, with no random values. Index 13 takes words[5] and
// words[1] and becomes "Delay Synth 13"; the closing number keeps names unique although the word
// pairs repeat after 64 rows.
std::vector<AuditedPlugin> manyPlugins() {
    const std::array<const char*, 8> words = {"Echo",  "Synth", "Comp", "Verb",
                                              "Drive", "Delay", "Bass", "Keys"};
    const std::array<const char*, 6> vendors = {"Kettle Audio", "Northwind", "Old Gear",
                                                "Acme",         "Bluebird",  "Zeta Sound"};
    std::vector<AuditedPlugin> plugins;
    for (int i = 0; i < pluginCount; ++i) {
        const std::string name = std::string(words[i % words.size()]) + " " +
                                 words[(i / 8) % words.size()] + " " + std::to_string(i);
        AuditedPlugin plugin = test::samplePlugin(name);
        plugin.vendorName = vendors[i % vendors.size()];
        plugin.bundleID = "com.vendor" + std::to_string(i % 6) + ".plugin" + std::to_string(i);
        plugin.version = std::to_string(i % 9) + "." + std::to_string(i % 4);
        plugin.architecture = vessik::allBinaryArchitectures[i % 4];
        plugin.formats = {PlugInFormat::au};
        if (i % 3 == 0) {
            plugin.formats.push_back(PlugInFormat::vst3);
        }
        plugin.hasShadowingDuplicate = i % 17 == 0;
        // The remainder shuffles the dates: index 714 lands at hour 4998 and index 715 at hour 5.
        // As 7 and 5000 share no factor, 5,000 rows get 5,000 different hours; more rows would
        // repeat dates.
        plugin.dateAdded = vessik::Date::fromUnixSeconds(1500000000 + 3600.0 * (i * 7 % 5000));
        plugin.dateModified = plugin.dateAdded;
        // At this row count the product stays below the modulus, so sizes climb with the index
        // from 1,000 to 39,588,081 bytes, and largest first is the build order reversed.
        plugin.totalSizeBytes = 1000 + (i * 7919) % 90'000'000;
        plugins.push_back(plugin);
    }
    // The scan's order: by name.
    return plugins;
}

// The peer: the same rows as text cells in a standard model, filtered and sorted by a bare proxy.
QStandardItemModel* peerRows(const std::vector<AuditedPlugin>& plugins, QObject* parent) {
    auto* model = new QStandardItemModel(static_cast<int>(plugins.size()), 8, parent);
    for (int row = 0; row < static_cast<int>(plugins.size()); ++row) {
        const AuditedPlugin& p = plugins[static_cast<std::size_t>(row)];
        QStringList formats;
        for (PlugInFormat format : p.formats) {
            formats << QString::fromUtf8(vessik::textValue(format).data());
        }
        // main relies on this order: it sorts on 0 (name) and 7 (size) and filters on 4
        // (architecture). The bundle identifier and version are read unchecked, so rows must have
        // both, as manyPlugins gives them.
        const QStringList cells = {QString::fromStdString(p.name),
                                   QString::fromStdString(p.vendorName + " " + *p.bundleID),
                                   QString::fromStdString(*p.version),
                                   formats.join(' '),
                                   QString::fromUtf8(vessik::textValue(p.architecture).data()),
                                   AuditCells::date(p.dateAdded),
                                   AuditCells::date(p.dateModified),
                                   AuditCells::sizeCell(p.totalSizeBytes)};
        for (int column = 0; column < 8; ++column) {
            model->setItem(row, column, new QStandardItem(cells[column]));
        }
        // Sizes sort by value, as ours do.
        model->item(row, 7)->setData(static_cast<qlonglong>(p.totalSizeBytes), Qt::UserRole);
    }
    return model;
}

// Seconds; the same index in both lists is the same round.
struct Figures {
    std::vector<double> ours;
    std::vector<double> peer;
};

// The ratio divides one median by the other, and below 1 ours is faster. The verdict uses
// unrounded seconds, so 0.016004 s prints as 16.00 ms and still counts as over.
void report(const char* what, const Figures& figures) {
    const double ours = bench::median(figures.ours);
    const double peer = bench::median(figures.peer);
    std::printf("%-34s ours %7.2f ms   peer %7.2f ms   ratio ours/peer %5.2f   %s  load %.2f\n",
                what, ours * 1e3, peer * 1e3, ours / peer,
                ours <= 0.016 ? "(within 16 ms)" : "(over 16 ms)", bench::oneMinuteLoad());
}

// Rounds interleaved: ours, then the peer, each round, each given the round's number.
Figures interleaved(const std::function<void(int)>& ours, const std::function<void(int)>& peer) {
    Figures figures;
    // Taking turns lets a drift in the machine's load fall on both sides alike, and the shared
    // round number makes both do the same change.
    for (int round = 0; round < rounds; ++round) {
        auto start = bench::Clock::now();
        ours(round);
        figures.ours.push_back(bench::secondsSince(start));
        start = bench::Clock::now();
        peer(round);
        figures.peer.push_back(bench::secondsSince(start));
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform when the application object is made, so this comes first. A platform
    // already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const std::vector<AuditedPlugin> plugins = manyPlugins();

    test::AuditorScreenWindow screen(QSize(1100, 700), plugins);
    screen.finishScan();
    PluginAuditorViewModel& model = screen.model;
    QWidget* ourTable = screen.view->table().viewport();

    QTableView peerView;
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(peerRows(plugins, &proxy));
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterKeyColumn(-1);
    proxy.setSortRole(Qt::DisplayRole);
    peerView.setModel(&proxy);
    peerView.verticalHeader()->hide();
    // Fixed heights spare the view from measuring rows. At 34 pixels a row, a view 560 high shows
    // about 16 of the 5,000.
    peerView.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    peerView.verticalHeader()->setDefaultSectionSize(34);
    peerView.resize(1100, 560);
    peerView.show();
    proxy.sort(0, Qt::AscendingOrder);
    QApplication::processEvents();

    // The change, then what the screen does in the next turn, then the table drawn.
    const auto ourStep = [&](const std::function<void()>& change) {
        change();
        // Without this the rebuild would wait for a later turn, and the repaint below would be
        // timed on the old rows.
        screen.view->flushRebuilds();
        // repaint draws before it returns; update would only queue the drawing, which would then
        // fall outside the clock.
        ourTable->repaint();
    };
    const auto peerStep = [&](const std::function<void()>& change) {
        change();
        peerView.viewport()->repaint();
    };

    // The text grows to a whole word and shrinks again. Neighbours differ, also from the last back
    // to the first, so no round sets the text already there.
    const std::array<const char*, 6> typed = {"e", "ec", "ech", "echo", "ech", "ec"};
    std::printf("%d plug-ins, median of %d interleaved rounds, main thread\n", pluginCount, rounds);
    report(
        "one keystroke of search",
        interleaved(
            [&](int round) { ourStep([&] { model.setSearchText(typed[round % typed.size()]); }); },
            [&](int round) {
                peerStep([&] { proxy.setFilterFixedString(typed[round % typed.size()]); });
            }));
    // Round 24 leaves "e" in the search. Both sides clear it outside the timed rounds, so sorting
    // starts from the full list.
    ourStep([&] { model.setSearchText(""); });
    peerStep([&] { proxy.setFilterFixedString(""); });

    report("one sort change (Size / Name)",
           interleaved(
               [&](int round) {
                   // Even rounds ask for size and odd ones for name, so no two rounds in a row ask
                   // for the same order.
                   ourStep([&] {
                       model.chooseSortOption(round % 2 == 0 ? AuditSortOption::size
                                                             : AuditSortOption::name);
                   });
               },
               [&](int round) {
                   peerStep([&] {
                       if (round % 2 == 0) {
                           proxy.setSortRole(Qt::UserRole);
                           proxy.sort(7, Qt::DescendingOrder);
                       } else {
                           // The user role is filled for the size column only, so the role must go
                           // back before names can be ordered by their text.
                           proxy.setSortRole(Qt::DisplayRole);
                           proxy.sort(0, Qt::AscendingOrder);
                       }
                   });
               }));

    // The last sort round was an even one, so both lists are still ordered by size while the chips
    // change.
    report("one chip change (Intel-only / All)",
           interleaved(
               [&](int round) {
                   ourStep([&] {
                       model.setActiveFilter(round % 2 == 0 ? AuditFilter::intelOnly()
                                                            : AuditFilter::all());
                   });
               },
               [&](int round) {
                   peerStep([&] {
                       // Column 4 holds the architecture text. Going back to All needs both values
                       // reset: any column, and an empty text that matches every row.
                       proxy.setFilterKeyColumn(round % 2 == 0 ? 4 : -1);
                       proxy.setFilterFixedString(round % 2 == 0 ? "Intel-only" : "");
                   });
               }));
    return 0;
}

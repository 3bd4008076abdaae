// Same-run cost ratios of the chat list over 10,000 histories in a real
// context model (random names, last activity with 5% ties, 10% drafts):
// building the sorted proxy against a std::sort of the same sort keys
// (target 30x), a new search text against a case-insensitive contains loop
// over the same filter texts (5x), and re-placing one changed history
// against the full sort (2%). Medians of 5. For context, the same re-place
// in a bare QSortFilterProxyModel over 10,000 plain integer rows, which is
// what the sort proxy's own handling of one changed row costs.

#include "base/history/draft.h"
#include "base/history/history.h"
#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/lists/dialogscomparator.h"
#include "gui/lists/modeldialogs.h"
#include "gui/lists/modeldialogsproxy.h"
#include "gui/lists/modeloverallsearch.h"
#include "tests/base/contextrig.h"
#include "tests/gui/lists/bareproxy.h"
#include "tests/tl/core/benchutil.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kHistories = 10000;
constexpr int kReps = 5;

QString randomName(QRandomGenerator& random)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    QString name;
    const int length = 4 + int(random.bounded(8));
    for (int i = 0; i < length; ++i) {
        QChar c = QLatin1Char(letters[random.bounded(26)]);
        name.append(i == 0 && random.bounded(2) ? c.toUpper() : c);
    }
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    rig::TestContext context;
    // The current context: only its histories report their changes.
    rig::TestEnvironment environment;
    environment.active = &context;
    rig::installEnvironment(&environment);
    crv::base::RVModel* model = context.model();
    QRandomGenerator random(20261228);

    std::vector<crv::base::History*> histories;
    int previous = 1700000000;
    for (int i = 0; i < kHistories; ++i) {
        crv::base::RVUser* user = model->findOrCreateUser(1000 + i);
        user->setFirstName(randomName(random));
        crv::base::History* history = model->history(PeerId{PeerId::User, 1000 + i}, true);
        // One in twenty shares the second of another history.
        const int time =
            random.bounded(20) == 0 ? previous : 1700000000 + int(random.bounded(5000000));
        previous = time;
        history->setLastMessageTime(time);
        if (random.bounded(10) == 0)
            history->setServerDraft(
                std::make_unique<crv::base::DraftMessage>(QStringLiteral("draft"), time + 7));
        history->setLoaded();
        histories.push_back(history);
    }
    QCoreApplication::sendPostedEvents();

    std::vector<crv::DialogsComparator> keys;
    QStringList texts;
    for (const crv::base::History* history : histories) {
        keys.push_back(crv::ModelDialogs::historyComparator(history));
        texts.append(crv::ModelDialogs::historyData(history, crv::FilterTextRole).toString());
    }

    auto fullSort = [&] {
        std::vector<crv::DialogsComparator> copy = keys;
        return bench::timed([&] {
            std::sort(copy.begin(), copy.end());
            bench::keep(copy);
        });
    };

    // Building the proxy.
    const bench::Result build = bench::compare(
        kReps,
        [&] {
            return bench::timed([&] {
                crv::ModelDialogsProxy proxy(&context, 0, nullptr);
                bench::keep(proxy);
            });
        },
        fullSort);

    // A new search text.
    auto search = std::make_unique<crv::ModelOverallSearchProxy>(&context, nullptr);
    int turn = 0;
    const QStringList queries{QStringLiteral("ab"), QStringLiteral("Ka"), QStringLiteral("xq"),
                              QStringLiteral("el"), QStringLiteral("Mo"), QStringLiteral("ut")};
    int found = 0;
    const bench::Result query = bench::compare(
        kReps,
        [&] {
            const QString text = queries.at(turn++ % queries.size());
            return bench::timed([&] { search->setQuery(text); });
        },
        [&] {
            const QString text = queries.at(turn % queries.size());
            return bench::timed([&] {
                for (const QString& filter : texts)
                    found += filter.contains(text, Qt::CaseInsensitive) ? 1 : 0;
            });
        });
    bench::keep(found);
    search.reset();

    // One history changes: its row moves to the top.
    crv::ModelDialogsProxy proxy(&context, 0, nullptr);
    int newest = 1800000000;
    int index = 0;
    const bench::Result replace = bench::compare(
        kReps,
        [&] {
            crv::base::History* history = histories.at(size_t(index++ * 997 % kHistories));
            const int time = ++newest;
            return bench::timed([&] {
                history->setServerDraft(
                    std::make_unique<crv::base::DraftMessage>(QStringLiteral("d"), time));
                history->setLastMessageTime(time);
                QCoreApplication::sendPostedEvents();
            });
        },
        fullSort);

    std::vector<int> times;
    for (const crv::DialogsComparator& key : keys)
        times.push_back(key.time);
    const bench::Result bare = bench::bareReplace(std::move(times), kReps, fullSort);

    int failed = 0;
    failed += bench::report("ModelDialogsProxy over 10,000 histories vs std::sort", build, 30.0);
    failed += bench::report("setQuery vs contains loop", query, 5.0);
    failed += bench::report("re-placing one history vs full sort", replace, 0.02);
    bench::printBareReplace(bare);
    rig::installEnvironment(nullptr);
    return failed;
}

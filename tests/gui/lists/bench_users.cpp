// Same-run cost ratios of the contacts list over 10,000 users in a real
// context model (random names, statuses with 5% ties): building the sorted
// proxy against a std::sort of the same sort keys (target 30x), a filter
// text against a case-insensitive contains loop over the same filter texts
// (5x), and re-placing one user whose status changed against the full sort
// (2%). Medians of 5. For context, the same re-place in a bare sort proxy
// over 10,000 plain integer rows.

#include "base/model/rvmodel.h"
#include "base/model/rvuser.h"
#include "gui/lists/modelusers.h"
#include "gui/lists/userproxies.h"
#include "gui/lists/userscomparator.h"
#include "tests/base/contextrig.h"
#include "tests/gui/lists/bareproxy.h"
#include "tests/tl/core/benchutil.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {

constexpr int kUsers = 10000;
constexpr int kReps = 5;

// A base-36 word, capitalised half of the time.
QString randomName(QRandomGenerator& random)
{
    QString name = QString::number(random.bounded(36 * 36 * 36, 36 * 36 * 36 * 36 * 36), 36);
    if (random.bounded(2))
        name[0] = name.at(0).toUpper();
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    rig::TestContext context;
    crv::base::RVModel* model = context.model();
    QRandomGenerator random(20261228);
    std::vector<crv::base::RVUser*> users;
    qint32 previous = 1700000000;
    for (int i = 0; i < kUsers; ++i) {
        crv::base::RVUser* user = model->findOrCreateUser(1000 + i);
        user->setFirstName(randomName(random));
        user->setContact(true);
        const qint32 status =
            random.bounded(20) == 0 ? previous : 1700000000 + qint32(random.bounded(5000000));
        previous = status;
        user->setStatus(status);
        users.push_back(user);
    }
    crv::ModelUsersSearch source(&context, nullptr);

    std::vector<crv::UsersComparator> keys;
    QStringList texts;
    for (int row = 0; row < source.rowCount(); ++row) {
        const QModelIndex at = source.index(row, 0);
        keys.push_back(crv::UsersComparator::fromVariant(at.data(crv::ModelUsers::SortRole)));
        texts.append(at.data(crv::ModelUsers::FilterRole).toString());
    }
    auto fullSort = [&] {
        std::vector<crv::UsersComparator> copy = keys;
        return bench::timed([&] {
            std::sort(copy.begin(), copy.end());
            bench::keep(copy);
        });
    };

    const bench::Result build = bench::compare(
        kReps,
        [&] {
            return bench::timed([&] {
                crv::ModelContacts proxy(&source, nullptr);
                bench::keep(proxy);
            });
        },
        fullSort);

    crv::ModelContacts proxy(&source, nullptr);
    int turn = 0;
    const QStringList queries{QStringLiteral("ab"), QStringLiteral("Ka"), QStringLiteral("xq"),
                              QStringLiteral("el"), QStringLiteral("Mo"), QStringLiteral("ut")};
    int found = 0;
    const bench::Result filter = bench::compare(
        kReps,
        [&] {
            const QString text = queries.at(turn++ % queries.size());
            return bench::timed([&] { proxy.setFilterFixedString(text); });
        },
        [&] {
            const QString text = queries.at(turn % queries.size());
            return bench::timed([&] {
                for (const QString& line : texts)
                    found += line.contains(text, Qt::CaseInsensitive) ? 1 : 0;
            });
        });
    bench::keep(found);
    proxy.setFilterFixedString(QString());

    qint32 newest = 1800000000;
    int index = 0;
    const bench::Result replace = bench::compare(
        kReps,
        [&] {
            crv::base::RVUser* user = users.at(size_t(index++ * 997 % kUsers));
            const qint32 status = ++newest;
            return bench::timed([&] {
                user->setStatus(status);
                source.onPeerUpdated(user, 0x40);
            });
        },
        fullSort);

    std::vector<int> weights;
    for (const crv::UsersComparator& key : keys)
        weights.push_back(int(key.weight));
    const bench::Result bare = bench::bareReplace(std::move(weights), kReps, fullSort);

    int failed = 0;
    failed += bench::report("ModelContacts over 10,000 users vs std::sort", build, 30.0);
    failed += bench::report("setFilterFixedString vs contains loop", filter, 5.0);
    failed += bench::report("re-placing one user vs full sort", replace, 0.02);
    bench::printBareReplace(bare);
    return failed;
}

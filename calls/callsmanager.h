#pragma once

#include <QObject>

#include <memory>

namespace crv {
class CallEntity;
}

namespace crv::calls {

// Runs the calls of the application: at most one at a time, held in its call
// record. Process-wide; GUI thread only.
class CallsManager : public QObject {
    Q_OBJECT
public:
    CallsManager();
    ~CallsManager() override;

    // Created without a parent on first use.
    static CallsManager* instance();
    // Deletes the instance, if any; a later instance() makes a fresh one.
    static void deleteInstance();
    // Whether the instance exists; makes none.
    static bool exists();

    CallEntity* callEntity() const { return call_.get(); }

private:
    std::unique_ptr<CallEntity> call_;
};

}  // namespace crv::calls

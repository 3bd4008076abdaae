#pragma once

#include <memory>

namespace crv {
class ModelUsers;
class ModelUsersSearch;
}  // namespace crv

namespace crv::base {

class Context;

// The list models several screens share, one set per Context: its users and
// the user search results. The models live in the interface layer, which
// registers their maker at start-up; without one the holder stays empty.
class ContextModels {
public:
    class Maker {
    public:
        virtual ~Maker() = default;
        virtual ModelUsers* makeUsers(Context* context) = 0;
        virtual ModelUsersSearch* makeUsersSearch(Context* context) = 0;
        virtual void destroy(ModelUsers* model) = 0;
        virtual void destroy(ModelUsersSearch* model) = 0;
    };
    // Replaces the maker; null removes it. Contexts made before keep theirs.
    static void setMaker(std::shared_ptr<Maker> maker);

    // Makes the users model, then the users search model.
    explicit ContextModels(Context* context);
    // Deletes them in reverse order.
    ~ContextModels();
    ContextModels(const ContextModels&) = delete;
    ContextModels& operator=(const ContextModels&) = delete;

    ModelUsers* users() const { return users_; }
    ModelUsersSearch* usersSearch() const { return usersSearch_; }

private:
    std::shared_ptr<Maker> maker_;
    ModelUsers* users_ = nullptr;
    ModelUsersSearch* usersSearch_ = nullptr;
};

}  // namespace crv::base

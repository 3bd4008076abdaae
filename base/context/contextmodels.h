#pragma once

#include <memory>

namespace crv {
class ModelListedChannels;
class ModelUsers;
class ModelUsersSearch;
}  // namespace crv

namespace crv::base {

class Context;

// The list models several screens share, one set per Context: its users,
// the user search results and the listed channels. The models live in the
// interface layer, which registers their maker at start-up; without one the
// holder stays empty.
class ContextModels {
public:
    class Maker {
    public:
        virtual ~Maker() = default;
        virtual ModelUsers* makeUsers(Context* context) = 0;
        virtual ModelUsersSearch* makeUsersSearch(Context* context) = 0;
        virtual void destroy(ModelUsers* model) = 0;
        virtual void destroy(ModelUsersSearch* model) = 0;
        // Makers without the listed channels make none.
        virtual ModelListedChannels* makeListedChannels(Context*) { return nullptr; }
        virtual void destroyListedChannels(ModelListedChannels*) {}
    };
    // Replaces the maker; null removes it. Contexts made before keep theirs.
    static void setMaker(std::shared_ptr<Maker> maker);

    // Makes the users model, the users search model, then the listed
    // channels.
    explicit ContextModels(Context* context);
    // Deletes them in reverse order.
    ~ContextModels();
    ContextModels(const ContextModels&) = delete;
    ContextModels& operator=(const ContextModels&) = delete;

    ModelUsers* users() const { return users_; }
    ModelUsersSearch* usersSearch() const { return usersSearch_; }
    ModelListedChannels* listedChannels() const { return listedChannels_; }

private:
    std::shared_ptr<Maker> maker_;
    ModelUsers* users_ = nullptr;
    ModelUsersSearch* usersSearch_ = nullptr;
    ModelListedChannels* listedChannels_ = nullptr;
};

}  // namespace crv::base

// The reference ledger: every host object is registered here, counts its own
// references and reports each AddRef and Release. The ledger owns the storage
// of every object until the ledger itself goes, so a Release past zero, or a
// call on an object whose count already reached 0, never touches freed
// memory: it is recorded as an error instead.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rma/types.h"

namespace zevr::host {

class Ledger;

enum class Kind { Buffer, Packet, Values, ClassFactory, ErrorSink, Context, FileObject, FormatResponse };

const char* kindName(Kind kind) noexcept;

// Who made the object and so holds its creation reference.
enum class Origin {
    Host,        // made by the test or the Host wiring
    Factory,     // made by the class factory for its caller
    FileObject,  // a read buffer made by the file object
};

const char* originName(Origin origin) noexcept;

// The bookkeeping shared by every host object. Not an interface: the rma
// faces of each object forward AddRef and Release here.
class Tracked {
public:
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() = default;

    std::size_t ledgerId() const noexcept { return id_; }
    Kind kind() const noexcept { return kind_; }
    Origin origin() const noexcept { return origin_; }
    const std::string& label() const noexcept { return label_; }
    rma::UINT32 count() const noexcept { return count_; }
    // True once the count has come down to 0: the object has given back the
    // references it held and is dead to its users.
    bool released() const noexcept { return released_; }
    Ledger& ledger() const noexcept { return *ledger_; }

protected:
    Tracked() = default;

    rma::UINT32 addRef() noexcept;
    rma::UINT32 release() noexcept;
    // False, with an error in the ledger, when called on a released object.
    bool alive() noexcept;
    // Puts a Mark in the ledger's log, when it is recording.
    void mark(const char* what) noexcept;

    // Runs once, when the count reaches 0, and again (harmlessly) when the
    // ledger goes: give back every reference the object holds on others.
    virtual void dropReferences() noexcept {}

private:
    friend class Ledger;

    Ledger* ledger_ = nullptr;
    std::size_t id_ = 0;
    Kind kind_ = Kind::Buffer;
    Origin origin_ = Origin::Host;
    std::string label_;
    rma::UINT32 count_ = 1;
    bool released_ = false;
};

class Ledger {
public:
    // Mark is not a reference operation: an object noting one of its own
    // calls in the log (the file object's Close), so that a test can place
    // it among the releases.
    enum class Op { AddRef, Release, OverRelease, AddRefAfterRelease, CallAfterRelease, Mark };

    struct RefEvent {
        std::size_t id;
        Kind kind;
        std::string label;
        Op op;
        rma::UINT32 countAfter;
        std::string mark;  // Mark only
    };

    struct ObjectInfo {
        std::size_t id;
        Kind kind;
        Origin origin;
        std::string label;
        rma::UINT32 count;
    };

    Ledger() = default;
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;
    ~Ledger();

    // Constructs an object holding one reference, for its creator.
    template <class T, class... Args>
    T* make(Origin origin, std::string label, Args&&... args) {
        auto object = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = object.get();
        adopt(std::move(object), T::kKind, origin, std::move(label));
        return raw;
    }

    // Every object still holding references (count above 0).
    std::vector<ObjectInfo> live() const;
    std::vector<ObjectInfo> all() const;
    struct RefError {
        ObjectInfo object;
        Op op;  // OverRelease, AddRefAfterRelease or CallAfterRelease
    };

    // A Release past zero, or an AddRef or other call on a released object,
    // once per call.
    const std::vector<RefError>& errors() const noexcept { return errors_; }
    std::size_t objectCount() const noexcept { return objects_.size(); }

    // Frees the storage of every released object, for long runs (players,
    // benchmarks) that would otherwise keep each packet. A call on a freed
    // object is then no longer caught, and pointers kept elsewhere (the class
    // factory's log, the response's `values`) may point at freed objects.
    std::size_t collect();

    // One line per live object and per reference error; empty when every
    // reference has been given back exactly once.
    std::string problems() const;

    // The ordered AddRef/Release log is off by default, since it grows with
    // every packet.
    void recordOrder(bool on) noexcept { recording_ = on; }
    const std::vector<RefEvent>& refLog() const noexcept { return log_; }
    void clearRefLog() noexcept { log_.clear(); }
    // The labels of the objects given back to 0, in order.
    std::vector<std::string> finalReleases() const;
    // One line per Release ("label") and per Mark ("label: mark"), in order.
    std::vector<std::string> releaseOrder() const;

private:
    friend class Tracked;

    void adopt(std::unique_ptr<Tracked> object, Kind kind, Origin origin, std::string label);
    void note(const Tracked& object, Op op, const char* mark = nullptr) noexcept;

    std::vector<std::unique_ptr<Tracked>> objects_;
    std::vector<RefError> errors_;
    std::vector<RefEvent> log_;
    std::size_t nextId_ = 0;
    bool recording_ = false;
};

}  // namespace zevr::host

#include "host/ledger.h"

#include <sstream>

namespace zevr::host {

const char* kindName(Kind kind) noexcept {
    switch (kind) {
        case Kind::Buffer: return "Buffer";
        case Kind::Packet: return "Packet";
        case Kind::Values: return "Values";
        case Kind::ClassFactory: return "ClassFactory";
        case Kind::ErrorSink: return "ErrorSink";
        case Kind::Context: return "Context";
        case Kind::FileObject: return "FileObject";
        case Kind::FormatResponse: return "FormatResponse";
    }
    return "?";
}

const char* originName(Origin origin) noexcept {
    switch (origin) {
        case Origin::Host: return "host";
        case Origin::Factory: return "class factory";
        case Origin::FileObject: return "file object";
    }
    return "?";
}

rma::UINT32 Tracked::addRef() noexcept {
    if (released_) {
        // A dead object brought back would hide a use after release; keep it
        // dead and say so.
        ledger_->note(*this, Ledger::Op::AddRefAfterRelease);
        return 0;
    }
    ++count_;
    ledger_->note(*this, Ledger::Op::AddRef);
    return count_;
}

rma::UINT32 Tracked::release() noexcept {
    if (count_ == 0) {
        ledger_->note(*this, Ledger::Op::OverRelease);
        return 0;
    }
    --count_;
    ledger_->note(*this, Ledger::Op::Release);
    if (count_ == 0) {
        released_ = true;
        dropReferences();
    }
    return count_;
}

bool Tracked::alive() noexcept {
    if (released_) {
        ledger_->note(*this, Ledger::Op::CallAfterRelease);
        return false;
    }
    return true;
}

void Tracked::mark(const char* what) noexcept {
    ledger_->note(*this, Ledger::Op::Mark, what);
}

Ledger::~Ledger() {
    // Objects still alive hold references on others; give those back while
    // every object still exists, then free them all.
    recording_ = false;
    for (auto& object : objects_) {
        object->dropReferences();
    }
    objects_.clear();
}

void Ledger::adopt(std::unique_ptr<Tracked> object, Kind kind, Origin origin, std::string label) {
    object->ledger_ = this;
    object->id_ = nextId_++;
    object->kind_ = kind;
    object->origin_ = origin;
    object->label_ = std::move(label);
    object->count_ = 1;
    objects_.push_back(std::move(object));
}

void Ledger::note(const Tracked& object, Op op, const char* mark) noexcept {
    try {
        if (op != Op::AddRef && op != Op::Release && op != Op::Mark) {
            errors_.push_back({{object.id_, object.kind_, object.origin_, object.label_, 0}, op});
        }
        if (recording_) {
            log_.push_back(
                {object.id_, object.kind_, object.label_, op, object.count_, mark != nullptr ? mark : ""});
        }
    } catch (...) {
        // Out of memory while recording: the count itself is still right.
    }
}

std::size_t Ledger::collect() {
    return std::erase_if(objects_, [](const std::unique_ptr<Tracked>& object) { return object->released_; });
}

std::vector<Ledger::ObjectInfo> Ledger::all() const {
    std::vector<ObjectInfo> result;
    result.reserve(objects_.size());
    for (const auto& object : objects_) {
        result.push_back({object->id_, object->kind_, object->origin_, object->label_, object->count_});
    }
    return result;
}

std::vector<Ledger::ObjectInfo> Ledger::live() const {
    std::vector<ObjectInfo> result;
    for (const auto& object : objects_) {
        if (object->count_ > 0) {
            result.push_back({object->id_, object->kind_, object->origin_, object->label_, object->count_});
        }
    }
    return result;
}

namespace {

const char* opProblem(Ledger::Op op) noexcept {
    switch (op) {
        case Ledger::Op::OverRelease: return "released past zero: ";
        case Ledger::Op::AddRefAfterRelease: return "AddRef after release: ";
        case Ledger::Op::CallAfterRelease: return "called after release: ";
        default: return "";
    }
}

}  // namespace

std::string Ledger::problems() const {
    std::ostringstream out;
    for (const auto& info : live()) {
        out << "still referenced: " << kindName(info.kind) << " \"" << info.label << "\" (made by "
            << originName(info.origin) << ") count " << info.count << '\n';
    }
    for (const auto& error : errors_) {
        out << opProblem(error.op) << kindName(error.object.kind) << " \"" << error.object.label
            << "\" (made by " << originName(error.object.origin) << ")\n";
    }
    return out.str();
}

std::vector<std::string> Ledger::finalReleases() const {
    std::vector<std::string> labels;
    for (const auto& event : log_) {
        if (event.op == Op::Release && event.countAfter == 0) {
            labels.push_back(event.label);
        }
    }
    return labels;
}

}  // namespace zevr::host

namespace zevr::host {

std::vector<std::string> Ledger::releaseOrder() const {
    std::vector<std::string> lines;
    for (const auto& event : log_) {
        if (event.op == Op::Release) {
            lines.push_back(event.label);
        } else if (event.op == Op::Mark) {
            lines.push_back(event.label + ": " + event.mark);
        }
    }
    return lines;
}

}  // namespace zevr::host

// Turns an effect written as a struct of hooks into its entry points.
//
//   struct Tower {
//       using State = TowerState;    // a deck's block (required)
//       using Shared = TowerShared;  // per-show data (optional)
//       static void on_load(Shared&, const LoadContext&);
//       static void on_reset(State&, Shared&, FrameContext&);
//       static void on_advance(State&, Shared&, FrameContext&);
//       static void on_input(State&, Shared&, FrameContext&);  // frame.input is set
//       static void on_render(State&, Shared&, FrameContext&);
//       static void visit(Shared&, StateArchive&);  // what of Shared changes
//   };
//   constinit const EffectEntry effect_quild_tower = effect_entry<Tower>();
//
// Every hook is optional; a missing one does nothing. The state block must be
// trivially copyable and free of padding, checked here, so that a snapshot of
// the decks' blocks holds only bytes that mean something.
#pragma once

#include <array>
#include <bit>
#include <new>
#include <type_traits>

#include "mixer/effect.h"

namespace quild {

// The per-show data of an effect that keeps none.
struct NoShared {};

namespace effect_adapter {

template <class E>
struct SharedOf {
    using type = NoShared;
};
template <class E>
requires requires {
    typename E::Shared;
}
struct SharedOf<E> {
    using type = typename E::Shared;
};

// True for a block without padding bytes. The standard trait is false for any
// block with a float in it, though every byte of a float means something, so
// such a block is checked by casting a value-initialised one to bytes at
// compile time, which does not compile when any byte is padding.
template <class T>
constexpr bool padding_free() {
    if constexpr (std::has_unique_object_representations_v<T>) {
        return true;
    } else {
        const auto bytes = std::bit_cast<std::array<unsigned char, sizeof(T)>>(T{});
        unsigned sum = 0;
        for (unsigned char b : bytes) sum += b;  // reading a padding byte is not a constant
        return sum <= 255u * sizeof(T);
    }
}

template <class E>
struct Adapter {
    using State = typename E::State;
    using Shared = typename SharedOf<E>::type;

    static_assert(std::is_trivially_copyable_v<State>, "a state block is copied as bytes");
    static_assert(padding_free<State>(), "a state block must not have padding bytes");
    static_assert(alignof(State) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    static Shared& shared(void* p) { return *static_cast<Shared*>(p); }

    static void* create() { return new Shared(); }
    static void destroy(void* p) { delete static_cast<Shared*>(p); }

    static void load(void* p, const LoadContext& load) {
        if constexpr (requires(Shared & s) { E::on_load(s, load); }) E::on_load(shared(p), load);
    }

    static void call(uint8_t message, void* p, FrameContext& frame) {
        State& live = *std::launder(static_cast<State*>(frame.state));
        Shared& s = shared(p);
        switch (message) {
            case kMsgReset:
                if constexpr (requires { E::on_reset(live, s, frame); })
                    E::on_reset(live, s, frame);
                break;
            case kMsgAdvance:
                if constexpr (requires { E::on_advance(live, s, frame); })
                    E::on_advance(live, s, frame);
                break;
            case kMsgInput:
                if constexpr (requires { E::on_input(live, s, frame); })
                    if (frame.input != nullptr) E::on_input(live, s, frame);
                break;
            case kMsgRender:
                if constexpr (requires { E::on_render(live, s, frame); })
                    E::on_render(live, s, frame);
                break;
            default:
                break;
        }
    }

    static void visit(void* p, StateArchive& archive) { E::visit(shared(p), archive); }
    static constexpr bool kVisits = requires(Shared & s, StateArchive& a) { E::visit(s, a); };
};

}  // namespace effect_adapter

template <class E>
constexpr EffectEntry effect_entry() {
    using A = effect_adapter::Adapter<E>;
    EffectEntry entry;
    entry.state_size = int32_t(sizeof(typename A::State));
    entry.create = &A::create;
    entry.destroy = &A::destroy;
    entry.load = &A::load;
    entry.call = &A::call;
    if constexpr (A::kVisits) entry.visit = &A::visit;
    return entry;
}

}  // namespace quild

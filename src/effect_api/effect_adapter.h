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
//       static bool bind(State&, Shared&, std::string_view name);  // prefix rows only
//       static const char* on_param(State&, Shared&, FrameContext&, int32_t index,
//                                   std::string_view value);  // null, or why not
//   };
//   extern constinit const EffectEntry effect_quild_tower = effect_entry<Tower>();
//
// Every hook is optional; a missing one does nothing, one of another signature
// does not compile. The state block must be trivially copyable and free of
// padding, checked here, so that a snapshot of the decks' blocks holds only
// bytes that mean something.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <string_view>
#include <type_traits>

#include "effect_api/effect.h"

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

    // A hook that is there must have its signature: a misspelt one would
    // otherwise be left out without a word.
    using Hook = void (*)(State&, Shared&, FrameContext&);
    using LoadHook = void (*)(Shared&, const LoadContext&);
    using VisitHook = void (*)(Shared&, StateArchive&);
    using ParamHook = const char* (*)(State&, Shared&, FrameContext&, int32_t, std::string_view);
    static constexpr bool kLoads = requires { &E::on_load; };
    static constexpr bool kResets = requires { &E::on_reset; };
    static constexpr bool kAdvances = requires { &E::on_advance; };
    static constexpr bool kTakesInput = requires { &E::on_input; };
    static constexpr bool kRenders = requires { &E::on_render; };
    static constexpr bool kVisits = requires { &E::visit; };
    static constexpr bool kBinds = requires { &E::bind; };
    static constexpr bool kTakesParams = requires { &E::on_param; };
    static constexpr bool kLoadFits = requires {
        { &E::on_load } -> std::convertible_to<LoadHook>;
    };
    static constexpr bool kResetFits = requires {
        { &E::on_reset } -> std::convertible_to<Hook>;
    };
    static constexpr bool kAdvanceFits = requires {
        { &E::on_advance } -> std::convertible_to<Hook>;
    };
    static constexpr bool kInputFits = requires {
        { &E::on_input } -> std::convertible_to<Hook>;
    };
    static constexpr bool kRenderFits = requires {
        { &E::on_render } -> std::convertible_to<Hook>;
    };
    static constexpr bool kVisitFits = requires {
        { &E::visit } -> std::convertible_to<VisitHook>;
    };
    static constexpr bool kParamFits = requires {
        { &E::on_param } -> std::convertible_to<ParamHook>;
    };
    static_assert(kLoads == kLoadFits, "on_load takes (Shared&, const LoadContext&)");
    static_assert(kResets == kResetFits, "on_reset takes (State&, Shared&, FrameContext&)");
    static_assert(kAdvances == kAdvanceFits, "on_advance takes (State&, Shared&, FrameContext&)");
    static_assert(kTakesInput == kInputFits, "on_input takes (State&, Shared&, FrameContext&)");
    static_assert(kRenders == kRenderFits, "on_render takes (State&, Shared&, FrameContext&)");
    static_assert(kVisits == kVisitFits, "visit takes (Shared&, StateArchive&)");
    static_assert(kTakesParams == kParamFits,
                  "on_param takes (State&, Shared&, FrameContext&, int32_t, std::string_view)");

    static void* create() { return new Shared(); }
    static void destroy(void* p) { delete static_cast<Shared*>(p); }

    static void load(void* p, const LoadContext& load) {
        if constexpr (kLoads) E::on_load(shared(p), load);
    }

    static void call(uint8_t message, void* p, FrameContext& frame) {
        State& live = *static_cast<State*>(frame.state);
        Shared& s = shared(p);
        switch (message) {
            case kMsgReset:
                if constexpr (kResets) E::on_reset(live, s, frame);
                break;
            case kMsgAdvance:
                if constexpr (kAdvances) E::on_advance(live, s, frame);
                break;
            case kMsgInput:
                if constexpr (kTakesInput)
                    if (frame.input != nullptr) E::on_input(live, s, frame);
                break;
            case kMsgRender:
                if constexpr (kRenders) E::on_render(live, s, frame);
                break;
            default:
                break;
        }
    }

    static void visit(void* p, StateArchive& archive) { E::visit(shared(p), archive); }
    static bool bind(void* p, void* block, const char* name, size_t length) {
        return E::bind(*static_cast<State*>(block), shared(p), std::string_view(name, length));
    }
    static const char* param(void* p, FrameContext& frame, int32_t index, const char* value,
                             size_t length) {
        return E::on_param(*static_cast<State*>(frame.state), shared(p), frame, index,
                           std::string_view(value, length));
    }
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
    if constexpr (A::kBinds) entry.bind = &A::bind;
    if constexpr (A::kTakesParams) entry.param = &A::param;
    return entry;
}

}  // namespace quild

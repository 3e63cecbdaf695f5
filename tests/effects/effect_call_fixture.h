// A test fixture that drives one effect entry point directly: an engine with
// its frames, a call record carrying an input record, the effect reset before
// every test, and helpers for the state block and key input. The derived
// fixture loads the effect's images once per suite and reports the outcome
// through `load_error_`.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "show/engine.h"
#include "mixer/effect.h"

namespace quild::test {

template <class Block, EffectEntry Entry>
class EffectCallFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(load_error_, "");
        allocate_frames(engine_);
        rec_.engine = &engine_;
        rec_.input = &input_;
        Entry(kMsgReset, rec_);
        ASSERT_EQ(rec_.state_size, int32_t(sizeof(Block)));
    }

    Block& state() { return *static_cast<Block*>(rec_.state); }
    void key(uint8_t kind, char k) {
        input_.kind = kind;
        input_.key = k;
        Entry(kMsgInput, rec_);
    }

    static inline std::string load_error_;
    Engine engine_;
    InputRecord input_;
    CallRecord rec_;
};

}  // namespace quild::test

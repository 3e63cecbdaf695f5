// A test fixture that drives one effect directly: the effect loaded once per
// suite into a show of its own (`show_`), and per test an engine with fresh
// frames and generator, an input record, and a block of the effect's state
// reset before every test. The derived fixture loads the effect in
// SetUpTestSuite and reports the outcome through `load_error_`.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/effect_pack.h"

namespace quild::test {

template <class Block>
class EffectCallFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(load_error_, "");
        allocate_frames(engine_);
        ASSERT_EQ(show_.effect().entry()->state_size, int32_t(sizeof(Block)));
        block_ = reset_block(engine_, show_.effect(), input_);
    }

    void call(uint8_t message, uint8_t ticks = 0) {
        call_effect(engine_, show_.effect(), block_, input_, message, ticks);
    }
    Block& state() { return *reinterpret_cast<Block*>(block_.data()); }
    void key(uint8_t kind, char k) {
        input_.kind = kind;
        input_.key = k;
        call(kMsgInput);
    }

    static inline std::string load_error_;
    static inline LoadedShow show_;
    Engine engine_;
    InputRecord input_;
    std::vector<uint8_t> block_;
};

}  // namespace quild::test

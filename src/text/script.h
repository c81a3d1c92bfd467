#pragma once
// Which script the interface shows: MsgOP(0) "简体" (simplified, at every start) or MsgOP(1)
// "BIG5" (traditional, produced from the simplified texts by GbToBig5).

namespace kao::text {

enum class Script { Simplified, Traditional };

}  // namespace kao::text

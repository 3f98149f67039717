/*
 * Keeps one context, built on first use; resetContext assigns in place, so references stay valid.
 */
#include "common/context.h"

namespace tav {
namespace {
ProgramContext &instance()
{
    static ProgramContext c;
    return c;
}
} // namespace

ProgramContext &ctx() { return instance(); }

void resetContext() { instance() = ProgramContext(); }

} // namespace tav

/*
 * Keeps the frame thread's input and cover test in atomic pointers that own nothing: whoever sets
 * an object keeps it alive meanwhile.
 */
#include "visualiser/animation_input.h"

#include <atomic>

namespace visualiser {
namespace {
std::atomic<AnimationInput*> theInput{nullptr};
std::atomic<CoverTest*> theCoverTest{nullptr};
}

AnimationInput* TheAnimationInput() { return theInput; }
void SetAnimationInput(AnimationInput* input) { theInput = input; }
CoverTest* TheCoverTest() { return theCoverTest; }
void SetCoverTest(CoverTest* test) { theCoverTest = test; }

}  // namespace visualiser

#include "visualiser/animation_input.h"

#include <atomic>

namespace visualiser {
namespace {
std::atomic<AnimationInput*> theInput{nullptr};
}

AnimationInput* TheAnimationInput() { return theInput; }
void SetAnimationInput(AnimationInput* input) { theInput = input; }

}  // namespace visualiser

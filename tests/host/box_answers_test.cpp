// Reading boxes back into styles, and choosing the buttons to press.
#include "box_answers.h"

#include <gtest/gtest.h>

namespace vishost {
namespace {

// Button sets are bit masks: each button's ButtonBit is OR-ed in, so a set names exactly the
// buttons a box offers, whatever their order.
constexpr ButtonSet kOk = ButtonBit(kButtonOk);
constexpr ButtonSet kYesNo = ButtonBit(kButtonYes) | ButtonBit(kButtonNo);
constexpr ButtonSet kOkCancel = ButtonBit(kButtonOk) | ButtonBit(kButtonCancel);

// Each expected style combines a button part and an icon part. Yes/no keeps 4 in the low digit
// across icons. The OK row shows the icon part alone: 0x10, 0x30 and 0x40, or 0 for no icon.
TEST(BoxStyle, ButtonsAndIconGiveBackTheStyleThePlugInPassed) {
  // The styles the plug-in's boxes use.
  EXPECT_EQ(InferBoxStyle(kYesNo, BoxIcon::kQuestion), 0x24u);     // Run fullscreen?
  EXPECT_EQ(InferBoxStyle(kYesNo, BoxIcon::kExclamation), 0x34u);  // windowed instead?
  EXPECT_EQ(InferBoxStyle(kOk, BoxIcon::kStop), 0x10u);
  EXPECT_EQ(InferBoxStyle(kOk, BoxIcon::kExclamation), 0x30u);
  EXPECT_EQ(InferBoxStyle(kOk, BoxIcon::kInformation), 0x40u);
  EXPECT_EQ(InferBoxStyle(kOk, BoxIcon::kNone), 0x0u);
  EXPECT_EQ(InferBoxStyle(kOkCancel, BoxIcon::kNone), 0x1u);
  EXPECT_EQ(InferBoxStyle(kYesNo | ButtonBit(kButtonCancel), BoxIcon::kNone), 0x3u);
  EXPECT_EQ(InferBoxStyle(ButtonBit(kButtonRetry) | ButtonBit(kButtonCancel), BoxIcon::kStop),
            0x15u);
  EXPECT_EQ(
      InferBoxStyle(ButtonBit(kButtonAbort) | ButtonBit(kButtonRetry) | ButtonBit(kButtonIgnore),
                    BoxIcon::kNone),
      0x2u);
}

TEST(BoxStyle, UnknownButtonSetsAreFlaggedNotGuessed) {
  // An empty set and a lone Yes match no style, so InferBoxStyle returns the all-ones value rather
  // than a nearby style.
  EXPECT_EQ(InferBoxStyle(0, BoxIcon::kNone), 0xFFFFFFFFu);
  EXPECT_EQ(InferBoxStyle(ButtonBit(kButtonYes), BoxIcon::kQuestion), 0xFFFFFFFFu);
}

TEST(BoxAnswerer, QueuedAnswersGoToQuestionsInOrderAndOkBoxesAreAcknowledged) {
  BoxAnswerer answerer({BoxAnswer::kNo, BoxAnswer::kYes});
  BoxChoice first = answerer.Choose(kYesNo);
  EXPECT_EQ(first.button, kButtonNo);
  EXPECT_TRUE(first.fromQueue);
  // An error box between the questions does not use up an answer.
  BoxChoice ok = answerer.Choose(kOk);
  EXPECT_EQ(ok.button, kButtonOk);
  EXPECT_FALSE(ok.fromQueue);
  // remaining counts the queued answers not yet used: two were queued, the first question took one
  // and the OK box took none, which leaves 1.
  EXPECT_EQ(answerer.remaining(), 1u);
  EXPECT_EQ(answerer.Choose(kYesNo).button, kButtonYes);
  EXPECT_EQ(answerer.remaining(), 0u);
}

TEST(BoxAnswerer, WithoutAnswersTheCautiousButtonIsPressed) {
  BoxAnswerer answerer({});
  BoxChoice choice = answerer.Choose(kYesNo);
  // With an empty queue, the choice falls to the button that declines: No here, then Cancel, then
  // Ignore for abort/retry/ignore.
  EXPECT_EQ(choice.button, kButtonNo);
  EXPECT_FALSE(choice.fromQueue);
  EXPECT_EQ(answerer.Choose(kOkCancel).button, kButtonCancel);
  EXPECT_EQ(
      answerer.Choose(ButtonBit(kButtonAbort) | ButtonBit(kButtonRetry) | ButtonBit(kButtonIgnore))
          .button,
      kButtonIgnore);
}

TEST(BoxAnswerer, AnAnswerTheBoxDoesNotOfferIsUsedUpAndReported) {
  BoxAnswerer answerer({BoxAnswer::kYes, BoxAnswer::kOk});
  BoxChoice choice = answerer.Choose(kOkCancel);
  // The queued yes is used up although this box has no Yes. The box gets its cautious Cancel,
  // fromQueue stays false and note gives the reason. The next box then takes the queued ok.
  EXPECT_EQ(choice.button, kButtonCancel);
  EXPECT_FALSE(choice.fromQueue);
  EXPECT_EQ(choice.note, "answer 'yes' is not a button of this box");
  EXPECT_EQ(answerer.Choose(kOkCancel).button, kButtonOk);
}

}  // namespace
}  // namespace vishost

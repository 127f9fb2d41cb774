// A loop of cases forked through EmFilho after the test had already failed once: only the case
// whose child fails exits 1, and the loop's failure names it.
#include "tests/em_filho.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The loop runs in a child of its own, since the failures it records are what is checked (the
// "Failure" lines these children print are theirs, and expected).
TEST(EmFilho, ACaseThatFailsTakesOnlyItselfDown) {
  const auto [saida, relato] = voz_teste::EmFilho([] {
    ADD_FAILURE() << "a failure of the test before the loop";
    const int antes = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    struct Caso {
      const char* nome;
      bool falha;
    };
    std::string r;
    for (const Caso& c : {Caso{"primeiro", false}, Caso{"quebrado", true}, Caso{"terceiro", false}}) {
      SCOPED_TRACE(c.nome);
      const auto [s, m] = voz_teste::EmFilho([&] {
        EXPECT_FALSE(c.falha) << "the case's own check";
        return std::string(c.nome);
      });
      EXPECT_EQ(s, 0) << m;
      r += m + "=" + std::to_string(s) + " ";
    }
    // The loop's failures, by the case their trace names.
    const ::testing::TestResult& res = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = antes; i < res.total_part_count(); ++i)
      for (const char* nome : {"primeiro", "quebrado", "terceiro"})
        if (std::string(res.GetTestPartResult(i).message()).find(std::string(": ") + nome) != std::string::npos)
          r += std::string("\n") + nome;
    return r;
  });
  EXPECT_EQ(saida, 1);
  EXPECT_EQ(relato, "primeiro=0 quebrado=1 terceiro=0 \nquebrado");
}

}  // namespace

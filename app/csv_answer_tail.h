#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "framework/net/http.h"
#include "include/csv_tail.h"

namespace quenlio {

// Holds of a CSV answer only the end that the backward reader reads, while it streams in.
class CsvAnswerTail final : public fw::AnswerTail {
  public:
    explicit CsvAnswerTail(std::size_t maxRecords) : tail_(maxRecords) {}
    void append(std::string_view bytes) override { tail_.append(bytes); }
    std::size_t kept() const override { return tail_.text().size(); }
    std::string take() override { return tail_.take(); }

  private:
    CsvTail tail_;
};

inline std::shared_ptr<fw::AnswerTail> csvAnswerTail(std::size_t maxRecords) {
    return std::make_shared<CsvAnswerTail>(maxRecords);
}

}  // namespace quenlio

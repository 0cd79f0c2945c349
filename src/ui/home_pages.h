#pragma once
// The publisher's pages that the Help menu opens in the browser.
namespace qvl::ui {

inline constexpr char kProgramHomePage[] = "https://quorvalen.example.org/";
inline constexpr char kCompanyHomePage[] = "https://vix.example.org/";

}  // namespace qvl::ui

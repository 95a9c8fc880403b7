// The state of one read, shared by the physical-file parser and the schema
// parser. It lives on the reader's stack for the duration of one read.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "datacache/database.h"
#include "datacache/stepscan.h"

struct ToStepReadDa {
  ToStepReadDa(ToDataBaseDa* db, const char* data, size_t size, FILE* log)
      : database(db), scanner(data, size, log), trace(log) {}

  // The next token; a lexical error becomes the read's error, and from
  // then on every token is an error token, so that no loop that passes
  // over tokens can outlive the failure.
  StepTok Advance() {
    previousEnd = scanner.PosGet();
    if (diagnostic.code == 0 && scanner.Next(token) != StepTok::Error) return token.kind;
    token.kind = StepTok::Error;
    Fail(scanner.ErrorGet());
    token.line = diagnostic.line;
    return token.kind;
  }
  bool Is(StepTok kind) const { return token.kind == kind; }
  bool IsWord(const char* keyword) const {
    return token.kind == StepTok::Word && ToStepScannerDa::IsKeyword(token.text, keyword);
  }
  // A section keyword of a physical file, in any letter case.
  bool IsSection(const char* keyword) const {
    if (token.kind != StepTok::Word || token.text.size() != std::strlen(keyword)) return false;
    for (size_t i = 0; i < token.text.size(); ++i) {
      char c = token.text[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (c != keyword[i]) return false;
    }
    return true;
  }
  // Records the first error only; always false, so callers can return it.
  bool Fail(const std::string& message, int32_t code = 65) {
    if (diagnostic.code == 0) {
      diagnostic.code = code;
      diagnostic.line = token.kind == StepTok::Error ? scanner.LineGet() : token.line;
      diagnostic.message = message;
    }
    return false;
  }
  bool Expect(StepTok kind, const char* what) {
    if (!Is(kind)) return Fail(std::string("expected ") + what);
    Advance();
    return diagnostic.code == 0;
  }
  void Log(const std::string& text) {
    if (trace != nullptr) {
      std::fputs(text.c_str(), trace);
      std::fflush(trace);
    }
  }

  // Nesting of parameter lists and schema expressions a hostile file can
  // ask for before the read fails.
  static constexpr int32_t kMaxDepth = 100;

  ToDataBaseDa* database;  // null: the syntax is checked only
  ToStepScannerDa scanner;
  ToStepTokenDa token;
  FILE* trace;
  ToStepDiagDa diagnostic;
  // The offset just after the token before the current one.
  size_t previousEnd = 0;
};

// The productions after the start token; true when accepted.
bool StepPhysicalParse(ToStepReadDa& read);
bool ExpressParse(ToStepReadDa& read);
// The three header entities with their attributes (in "header_schema").
ToEntityDa* StepHeaderEntityMake(ToDataBaseDa* database, const DcText& name);

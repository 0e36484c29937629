#pragma once
// pardolin-cli: list, export, import, passwd and verify a document.
// Exit codes: 0 done, 1 a document or file could not be read or written, 2 wrong usage.

int RunCli(int argc, char** argv);

#!/usr/bin/env bash
# Static analysis of the project's own code; any finding fails. The include rule (tools/include-rule.py)
# holds every folder to the folders below it; cppcheck reads every source, the Windows ones included;
# clang-tidy (.clang-tidy) checks the program's code as the native build compiles it.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "include rule:"
python3 tools/include-rule.py
echo "  no findings"

echo "cppcheck:"
cppcheck --enable=warning,performance,portability --std=c++17 --library=googletest --inline-suppr \
    --error-exitcode=1 --quiet -I . --suppress=missingIncludeSystem \
    app base desktop toolkit walker tests bench tools
echo "  no findings"

echo "clang-tidy:"
files=$(python3 - <<'PY'
import json
for entry in json.load(open("build/native/compile_commands.json")):
    path = entry["file"]
    if "/build/" in path or "googletest" in path or "/tests/" in path:
        continue
    print(path)
PY
)
out=$(run-clang-tidy -p build/native -quiet -j "$(nproc)" $files 2>&1) || { echo "$out" | grep -E "warning:|error:" | sort -u; exit 1; }
if echo "$out" | grep -qE "(warning|error):"; then
    echo "$out" | grep -E "warning:|error:" | sort -u
    exit 1
fi
echo "  no findings"

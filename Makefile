# The two commands: `make run` (build the program and run it) and `make test` (every test).
JOBS ?= $(shell nproc)

.PHONY: run test bench deps native win32 frames-png clean

deps:
	@tools/install-deps.sh

native: deps
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

win32: deps
	cmake --preset win32 >/dev/null
	cmake --build --preset win32 -j $(JOBS)

run: win32
	tools/run-walker.sh

test: native win32
	@echo "== native tests (simulated desktop, X11 desktop on a private Xvfb screen) =="
	tools/x11-session.sh ctest --preset native -j $(JOBS)
	@echo "== static analysis: cppcheck and clang-tidy =="
	tools/lint.sh
	@echo "== soak: 100,000 ticks under AddressSanitizer and UndefinedBehaviorSanitizer =="
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	build/asan/walker_soak
	@echo "== Windows tests under Wine (private Xvfb screen, virtual desktop) =="
	tools/wine-session.sh build/win32 ctest --preset win32

bench: native win32
	@tools/bench.sh

# The four walk frames side by side as the program holds them after image-list storage.
frames-png: native
	build/native/tools/frames_ppm build/frames.ppm
	convert build/frames.ppm build/frames.png
	@echo "build/frames.png"

clean:
	rm -rf build

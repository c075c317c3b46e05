# The two commands: `make run` (build the program and run it) and `make test` (every test).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: run run-x11 run-win32 install package test bench bench-x11 bench-win32 deps native win32 frames-png clean \
	bench-build bench-build-win32

deps:
	@tools/install-deps.sh

native: deps
	cmake --preset native >/dev/null
	cmake --build --preset native -j $(JOBS)

win32: deps
	cmake --preset win32 >/dev/null
	cmake --build --preset win32 -j $(JOBS)

ifneq ($(DISPLAY),)
# On an X display the X11 build runs there.
run: run-x11
else
run: win32
	tools/run-walker.sh
endif

run-x11: native
	build/native/app/walker

# walker.exe in a Wine virtual desktop on the display, or a recorded run without one.
run-win32: win32
	tools/run-walker.sh

# bin/desktop-walker, its icons, menu entry, metainfo, manual page and README under PREFIX (within
# DESTDIR when set).
install: native
	DESTDIR="$(DESTDIR)" cmake --install build/native --prefix "$(PREFIX)"

# The Debian package of the X11 program, built with Debian's hardening flags, and the zip of
# walker.exe, both in build/packages.
package: export DEB_BUILD_MAINT_OPTIONS := hardening=+all
package: win32
	cmake --preset package >/dev/null \
	    -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	    -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	    -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build --preset package -j $(JOBS)
	cd build/package && cpack >/dev/null
	cd build/win32 && cpack >/dev/null
	@stat -c '%n: %s bytes' build/packages/*.deb build/packages/*.zip

test: native win32 package
	@echo "== native tests (simulated desktop, X11 desktop on a private Xvfb screen) =="
	tools/x11-session.sh ctest --preset native -j $(JOBS)
	@echo "== static analysis: the include rule, cppcheck and clang-tidy =="
	tools/lint.sh
	@echo "== soak: 100,000 ticks under AddressSanitizer and UndefinedBehaviorSanitizer =="
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	build/asan/walker_soak
	@echo "== Windows tests under Wine (private Xvfb screen, virtual desktop) =="
	@# A test whose process crashes as it ends, after the test has passed, runs once more
	@# (tools/wine-test.sh): Wine 8 does that now and then. Any other failure fails at once.
	tools/wine-session.sh build/win32 ctest --preset win32

bench: bench-build bench-build-win32
	@tools/bench.sh

# The X11 program's figures beside oneko and xpenguins, each on a private Xvfb (part of `make bench`).
bench-x11: bench-build
	@python3 bench/x11_figures.py build/bench

# walker.exe's figures under Wine (part of `make bench`).
bench-win32: bench-build-win32
	@tools/bench-win32.sh

# The programs measured, with the bench's own beside them, in build dirs of their own (build/bench,
# build/bench-win32): the other builds leave the bench out.
bench-build: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)

bench-build-win32: deps
	cmake --preset bench-win32 >/dev/null
	cmake --build --preset bench-win32 -j $(JOBS)

# The four walk frames side by side as the program holds them after image-list storage.
frames-png: native
	build/native/tools/frames_ppm build/frames.ppm
	convert build/frames.ppm build/frames.png
	@echo "build/frames.png"

clean:
	rm -rf build

# The front door. `make test` installs what is missing (apt, through sudo
# when not root), builds the native and Windows trees and runs every test.
.PHONY: all test deps native win32 fuzz bench format clean run dist

all: win32

deps:
	@scripts/install-deps.sh

test:
	@scripts/test.sh

native: deps
	cmake --preset native && cmake --build --preset native

win32: deps
	cmake --preset win32 && cmake --build --preset win32

fuzz: deps
	scripts/run-fuzz.sh $${SECONDS_TO_FUZZ:-600}

bench: deps
	@scripts/bench.sh

format:
	git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs clang-format -i

clean:
	rm -rf build

# Runs the plug-in in the stand-in host under Wine: real windows on $DISPLAY
# when there is one; otherwise (or with KELVARA_HEADLESS=1) ten seconds on
# Xvfb and a screenshot.
run:
	@scripts/run.sh

# Packs build/win32/dist/kelvara-<version>-win32.zip.
dist:
	@scripts/dist.sh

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
	cmake --preset bench && cmake --build --preset bench
	@for b in build/bench/bench/*_bench; do echo "== $$b"; $$b || exit 1; done
	cmake --preset win32 && cmake --build --preset win32 --target kelvara_startup_bench kelvara_scene_render_bench kelvara_soak_bench
	@for b in kelvara_startup_bench kelvara_scene_render_bench kelvara_soak_bench; do \
	  echo "== $$b (Wine)"; out=build/win32/$$b.txt; \
	  scripts/with-wine.sh build/win32 sh -c "wine build/win32/bench/$$b.exe > $$out 2>&1" </dev/null; \
	  status=$$?; cat $$out; [ $$status -eq 0 ] || exit $$status; done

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

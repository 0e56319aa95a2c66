# Velmora's front door.
#   make run    build the program and start it (under Wine on Linux); DIR=folder starts it there
#   make test   install what is missing, build both suites and run them through CTest
#   make dist   the Windows release into dist/: setup programs and zips for x86-64 and i686
#   make bench  build the benchmarks optimised and print their ratios
#   make fuzz   build the libFuzzer targets and run each (FUZZ_SECONDS, default 600)
JOBS ?= 2
B := build
CMAKE_WIN64 := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-x86_64.cmake
CMAKE_WIN32 := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake
FUZZ_SECONDS ?= 600

.PHONY: all deps native win64 win32 test test-native test-win run dist bench fuzz clean

all: native win64

deps:
	@tools/install-deps

native: deps
	cmake -S . -B $(B)/native -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(B)/native -j$(JOBS)

win64: deps
	cmake -S . -B $(B)/win64 $(CMAKE_WIN64) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(B)/win64 -j$(JOBS)

# The 32-bit program must keep compiling; its tests are the 64-bit ones.
win32: deps
	cmake -S . -B $(B)/win32 $(CMAKE_WIN32) -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
	cmake --build $(B)/win32 -j$(JOBS)

test-native: native
	cd $(B)/native && ctest --output-on-failure

test-win: win64
	cd $(B)/win64 && ctest --output-on-failure

test: deps
	@$(MAKE) --no-print-directory native win64 win32
	@status=0; \
	echo "== native suite"; (cd $(B)/native && ctest --output-on-failure) || status=1; \
	echo "== Windows suite (under Wine)"; (cd $(B)/win64 && ctest --output-on-failure) || status=1; \
	exit $$status

# DIR (a Linux folder, ~ allowed) reaches the program as its Wine path: Z: is the Unix root.
run: win64
	@if [ -z "$$DIR" ]; then \
	  exec tools/wine-run --display-required --timeout 86400 $(B)/win64/velmora.exe; \
	fi; \
	dir="$$DIR"; case "$$dir" in "~") dir="$$HOME" ;; "~/"*) dir="$$HOME/$${dir#"~/"}" ;; esac; \
	if ! dir=$$(realpath -e -- "$$dir" 2>/dev/null) || [ ! -d "$$dir" ]; then \
	  echo "make run: DIR=$$DIR is not a folder" >&2; exit 2; \
	fi; \
	exec tools/wine-run --display-required --timeout 86400 $(B)/win64/velmora.exe \
	  "Z:$$(printf '%s' "$$dir" | tr / '\\')"

# From a clean tree too: both programs, then from each its setup program and portable zip.
dist: deps
	cmake -S . -B $(B)/win64 $(CMAKE_WIN64) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake -S . -B $(B)/win32 $(CMAKE_WIN32) -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
	rm -rf $(B)/win64/dist $(B)/win32/dist
	cmake --build $(B)/win64 -j$(JOBS) --target velmora_dist
	cmake --build $(B)/win32 -j$(JOBS) --target velmora_dist
	rm -rf dist && mkdir dist
	cp $(B)/win64/dist/* $(B)/win32/dist/* dist/
	@ls -l dist

bench: deps
	cmake -S . -B $(B)/bench -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON -DVELMORA_TESTS=OFF >/dev/null
	cmake --build $(B)/bench -j$(JOBS)
	bench/run $(B)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(B)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF >/dev/null
	cmake --build $(B)/fuzz -j$(JOBS)
	mkdir -p $(B)/fuzz/corpus
	$(B)/fuzz/fuzz_tags -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=1024 $(B)/fuzz/corpus tests/fuzz/corpus tests/fixtures/peers
	mkdir -p $(B)/fuzz/corpus-layer12
	$(B)/fuzz/fuzz_layer12 -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=1024 $(B)/fuzz/corpus-layer12 tests/fixtures/layer12

clean:
	rm -rf $(B)

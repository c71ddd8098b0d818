# Set-up and everyday commands. Each target first installs what is missing.
BUILD      ?= build
SAN_BUILD  ?= build-san
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE    ?= examples/small
PREFIX     ?= /usr/local
# The programs kemvo and lunsk+, pqe-solve and its helpers: what `make run` needs.
PROGRAMS   := kemvo lunsk_plus pqe_solve pqe_bp_worker pqe_bdd_worker

# Sub-makes (CMake's among them) print no directory-change lines.
MAKEFLAGS  += --no-print-directory

.PHONY: all deps build build-san run test bench fuzz soak clean install uninstall package

all: build

deps:
	@./tools/install-deps.sh

configure = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: deps
	@$(configure)
	@cmake --build $(BUILD) -j $(JOBS)

build-san: deps
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPQE_SANITIZE=ON >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)

# The programs only, quietly: the progress lines go, the compiler's
# messages (on standard error) stay. VERBOSE=1 shows kemvo's and lunsk+'s
# statistics whole.
run: deps
	@echo "== building the programs in $(BUILD)/"
	@$(configure)
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS) >/dev/null
	@VERBOSE=$(VERBOSE) ./tools/run-example.sh $(BUILD) $(EXAMPLE)

test: build build-san
	@echo "== tests on the optimized build =="
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@echo "== tests on the sanitizer build =="
	@cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The solvers on every bundled instance, the default limit per run; the
# table, runs.csv and cactus.png go to $(BUILD)/bench.
bench: build
	@./tools/install-deps.sh bench
	@./bench/run --build $(BUILD) --out $(BUILD)/bench

# libFuzzer harnesses (built with clang in build-fuzz/): each runs
# FUZZ_SECONDS seconds; findings go to build-fuzz/findings/.
FUZZ_SECONDS ?= 60
fuzz: deps
	@./tools/install-deps.sh fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_BUILD=$(CURDIR)/build-fuzz ./fuzz/run.sh

# kemvo, lunsk+ and pqe-solve on SOAK_PROBLEMS random problems under every option that
# changes their behaviour, every result checked; failures are kept in
# build-soak/soak-out/failures/.
SOAK_PROBLEMS ?= 3000
SOAK_SEED     ?= 1
soak: deps
	@cmake -S . -B build-soak -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-soak -j $(JOBS) --target soak
	@build-soak/tests/soak/soak --problems $(SOAK_PROBLEMS) --seed $(SOAK_SEED) --jobs $(JOBS) --out build-soak/soak-out

# The programs, manual pages, README and examples, the library and the
# Python module under $(PREFIX), below $(DESTDIR) when it is set; the
# build's install_manifest.txt lists them for uninstall (give it the same
# DESTDIR). Only what is installed is built, not the tests.
install: deps
	@$(configure)
	@cmake --build $(BUILD) -j $(JOBS) --target installable
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" cmake --build $(BUILD) --target uninstall

# A Debian package of the same files under /usr, in $(BUILD).
package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SAN_BUILD)

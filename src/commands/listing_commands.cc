/*
 * Builds the list_local_archive answer. It finds the archive root, removes recorded previews and
 * loads a catalogue snapshot. It then restores missing thumbnails and migrates listed originals,
 * may install the welcome sample and refreshes again. Where asked, it sends the first screen
 * ahead, then answers with the whole catalogue as JSON.
 */
#include "commands/listing_commands.h"

#include "archive/archive_root.h"
#include "archive/catalogue_snapshot.h"
#include "archive/first_screen.h"
#include "archive/listing_upkeep.h"
#include "archive/record_writer.h"
#include "original/migration.h"
#include "original/preview.h"
#include "proof_unlock/proof_unlocks.h"
#include "seal/welcome_sample.h"

namespace zd {

Result<std::string> list_local_archive(KeyStore& key_store, const FirstPart& first_part,
                                       const proof_format::KeyDerivation& derivation) {
  auto root = archive::archive_root();
  if (!root) return fail(std::move(root.error()));
  // Previews are removed before the catalogue is read, so they go even when the catalogue then
  // fails to load.
  original::remove_previews(*root);
  auto catalogue = archive::CatalogueSnapshot::keep_up_and_take(*root);
  if (!catalogue) return fail(std::move(catalogue.error()));
  archive::restore_missing_thumbnails(*root, catalogue->index());
  original::migrate_listed_originals(key_store, *root, catalogue->index(), derivation);
  // The first refresh only decides whether the welcome sample is installed, and its failure is not
  // reported; the second refresh's failure ends the command.
  if (catalogue->refresh(*root)) {
    seal::install_welcome_sample(seal::SealContext{.key_store = key_store}, *root, catalogue->index());
  }
  if (auto refreshed = catalogue->refresh(*root); !refreshed) return fail(std::move(refreshed.error()));
  // The part is only sent when the page passed a callback and first_screen_answer gives one, which
  // a catalogue below kFirstPartFromAssets assets does not.
  if (first_part) {
    if (auto part = archive::first_screen_answer(catalogue->index())) first_part(std::move(*part));
  }
  // The snapshot is moved out, so the catalogue must not be used after this.
  return archive::answer_json(std::move(*catalogue).take());
}

Result<CommandBody> list_local_archive_command(const CommandArgs& args, App& app) {
  // This captures app by reference and copies first_part; the migration gets its key derivation
  // limits from app.proof_unlocks.unwatched().
  return [&app, first_part = args.first_part] { return list_local_archive(app.key_store, first_part, app.proof_unlocks.unwatched()); };
}

}  // namespace zd

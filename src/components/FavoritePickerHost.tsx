// Mounted once by the root: answers the pick bridge until the first pick, then hands it to the chooser,
// which loads then and stays.
import { lazy, Suspense, useEffect, useState } from 'react';
import { registerFavoritePicker } from '../lib/favoritePickerBridge';

const FavoriteRunPickerModal = lazy(() => import('./FavoriteRunPickerModal'));

export default function FavoritePickerHost() {
  const [asked, setAsked] = useState(false);
  useEffect(() => {
    if (asked) return;
    registerFavoritePicker((open) => {
      if (open) setAsked(true);
    });
    return () => registerFavoritePicker(null);
  }, [asked]);
  if (!asked) return null;
  return (
    <Suspense fallback={null}>
      <FavoriteRunPickerModal openAtMount />
    </Suspense>
  );
}
